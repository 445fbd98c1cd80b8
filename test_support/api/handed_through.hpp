#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace valmora::test_support {

// What the scripted sources of the use-case tests share: a fixed outcome,
// and a count of the calls that the copy a use case holds shares too.
template <typename Outcome>
struct CountingScript {
  Outcome outcome;
  std::shared_ptr<int> calls = std::make_shared<int>(0);

  Outcome answer() const {
    ++*calls;
    return outcome;
  }
};

// Checks that `result` is `expected`: the same value, or the same error.
template <typename Outcome>
void expect_same_outcome(const Outcome& result, const Outcome& expected) {
  ASSERT_EQ(result.has_value(), expected.has_value());
  if (result.has_value()) {
    EXPECT_EQ(result.value(), expected.value());
  } else {
    EXPECT_EQ(result.error(), expected.error());
  }
}

// Runs a `UseCase` over a `Source` scripted with each outcome in turn. The
// use case must hand the outcome through unchanged and ask the source once;
// the source counts its calls in `calls`, which the copy in the use case
// shares.
template <typename UseCase, typename Source, typename Outcome>
void expect_outcomes_handed_through(const std::vector<Outcome>& outcomes) {
  for (const Outcome& outcome : outcomes) {
    const Source source{outcome};
    const UseCase use_case(source);
    expect_same_outcome(use_case.execute(), outcome);
    EXPECT_EQ(*source.calls, 1);
  }
}

}  // namespace valmora::test_support
