#pragma once

#include <optional>
#include <string>

namespace valmora::rpc_server {

// A failure that ends the process: configuration or standard streams.
struct ProcessError {
  std::string message;
  // The message of the lower-level error that led to this one, if any.
  std::optional<std::string> cause;

  friend bool operator==(const ProcessError&, const ProcessError&) = default;
};

// The report written to standard error at exit: "Error: <message>\n", and
// when there is a cause "\nCaused by:\n    <cause>\n" after it.
std::string render_error_report(const ProcessError& error);

// An error of the operating system, as its text and number:
// "Broken pipe (os error 32)".
ProcessError system_error(int error_number);

}  // namespace valmora::rpc_server
