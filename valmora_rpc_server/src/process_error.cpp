#include "valmora/rpc_server/process_error.hpp"

#include <cstring>
#include <string>

namespace valmora::rpc_server {

std::string render_error_report(const ProcessError& error) {
  std::string report = "Error: ";
  report += error.message;
  report += '\n';
  if (error.cause) {
    report += "\nCaused by:\n    ";
    report += *error.cause;
    report += '\n';
  }
  return report;
}

ProcessError system_error(int error_number) {
  // The process has one thread, so strerror's shared buffer is safe here.
  std::string message = std::strerror(error_number);  // NOLINT(concurrency-mt-unsafe)
  message += " (os error ";
  message += std::to_string(error_number);
  message += ')';
  return ProcessError{std::move(message), std::nullopt};
}

}  // namespace valmora::rpc_server
