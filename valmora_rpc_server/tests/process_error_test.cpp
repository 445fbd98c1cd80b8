#include "valmora/rpc_server/process_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace valmora::rpc_server {
namespace {

TEST(ProcessErrorTest, ReportShowsTheCauseOnlyWhenThereIsOne) {
  EXPECT_EQ(render_error_report({"stream did not contain valid UTF-8", std::nullopt}),
            "Error: stream did not contain valid UTF-8\n");
  EXPECT_EQ(render_error_report({"VALMORA_TIMEOUT_MS must be a valid positive integer",
                                 "invalid digit found in string"}),
            "Error: VALMORA_TIMEOUT_MS must be a valid positive integer\n"
            "\n"
            "Caused by:\n"
            "    invalid digit found in string\n");
  // An empty message is still a report line of its own.
  EXPECT_EQ(render_error_report({"", std::nullopt}), "Error: \n");
}

TEST(ProcessErrorTest, SystemErrorsCarryTheirTextAndNumber) {
  EXPECT_EQ(system_error(EPIPE).message, "Broken pipe (os error 32)");
  EXPECT_EQ(system_error(EBADF).message, "Bad file descriptor (os error 9)");
  EXPECT_EQ(system_error(EPIPE).cause, std::nullopt);
}

}  // namespace
}  // namespace valmora::rpc_server
