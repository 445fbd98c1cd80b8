/*
 * Checks that reading the side a Result does not hold aborts with its message on stderr, and that
 * the two propagation macros hand an error to the caller. The macros contain a return statement,
 * so length_of and check exist to give them an enclosing function that returns a Result.
 */
#include "valmora/base/result.hpp"

#include <gtest/gtest.h>

#include <string>

namespace valmora {
namespace {

using Text = Result<std::string, int>;
using Done = Result<void, int>;

// Reading the side a Result does not hold ends the process with a message,
// whatever the build type.
TEST(ResultDeathTest, ReadingTheSideNotHeldEndsTheProcess) {
  const Text error = fail(7);
  const Text value = std::string("v");
  const Done success;
  EXPECT_DEATH((void)error.value(), "Result::value\\(\\) called on an error");
  EXPECT_DEATH((void)*error, "Result::value\\(\\) called on an error");
  EXPECT_DEATH((void)error->size(), "Result::value\\(\\) called on an error");
  EXPECT_DEATH((void)value.error(), "Result::error\\(\\) called on a value");
  EXPECT_DEATH((void)success.error(), "Result::error\\(\\) called on a success");
}

Result<std::size_t, int> length_of(const Text& text) {
  std::string copy;
  // The macro copies the const result into a local and moves the string out of that copy, so the
  // caller's text keeps its value.
  VALMORA_TRY_ASSIGN(copy, text);
  return copy.size();
}

Done check(const Done& step, int& steps_taken) {
  VALMORA_TRY(step);
  ++steps_taken;
  return {};
}

TEST(ResultTest, TryPassesTheErrorOnAndTheValueThrough) {
  EXPECT_EQ(length_of(Text(std::string("four"))).value(), 4U);
  EXPECT_EQ(length_of(Text(fail(3))).error(), 3);

  int steps_taken = 0;
  EXPECT_TRUE(check(Done(), steps_taken));
  // The macro returns before the increment, so steps_taken stays at the 1 left by the successful
  // call.
  EXPECT_EQ(check(Done(fail(5)), steps_taken).error(), 5);
  EXPECT_EQ(steps_taken, 1);
}

}  // namespace
}  // namespace valmora
