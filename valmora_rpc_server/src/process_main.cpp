#include "valmora/rpc_server/process_main.hpp"

#include <csignal>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "valmora/base/heap_tuning.hpp"
#include "valmora/rpc_server/adapters/closed_standard_streams.hpp"
#include "valmora/rpc_server/adapters/configuration_check.hpp"
#include "valmora/rpc_server/adapters/fd_streams.hpp"

#ifndef VALMORA_PROJECT_VERSION
#error "VALMORA_PROJECT_VERSION must name the project's version"
#endif

namespace valmora::rpc_server {

namespace {

// The settings, which every server program reads alike.
constexpr std::string_view kSettingsHelp =
    R"(--check reads the settings as serving does, makes one GET to each endpoint
(the version, the vendor branches, one price of the first branch) and tells
what each did: exit status 0 when all three worked, 1 otherwise.
Other arguments are ignored. The settings are environment variables, read
once at start (defaults in parentheses):
  VALMORA_BASE_URI                 price API base URL (https://api.valmora.io/)
  VALMORA_TIMEOUT_MS               time for one request in ms (30000)
  VALMORA_CONNECT_TIMEOUT_MS       time to open a connection in ms (10000)
  VALMORA_MAX_BODY_BYTES           largest response body, 0: none (1073741824)
  VALMORA_MAX_CONCURRENT_REQUESTS  how many requests are worked on at once (1)
  VALMORA_ACCEPT_ENCODING          codings asked for, e.g. gzip, br (none)
  VALMORA_LOG_LEVEL                error, warn, info, debug or trace (info);
                                   debug and trace explain failures on stderr
  HTTPS_PROXY                      proxy for every request (none)
  SSL_CERT_FILE, SSL_CERT_DIR      trusted CAs (the system's store)
Endpoint paths, resolved against the base URL:
  VALMORA_VERSION_PATH                     (api/version)
  VALMORA_VENDOR_PATH                      (api/vendor-branch)
  VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH  (api/product-prices/current-day)
)";

constexpr std::string_view kLicenceNotice = R"(Copyright (c) 2026 the valmora developers
License: MIT <https://opensource.org/licenses/MIT>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

// Writes the pieces to standard output; 0 when they were written whole.
int print_text(std::initializer_list<std::string_view> pieces) {
  bool written = true;
  for (const std::string_view piece : pieces) {
    written = written && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
  }
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

int report(const ProcessError& error) {
  const std::string text = render_error_report(error);
  // Nothing is left to do when even the report cannot be written.
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
  return 1;
}

// The configuration is read as serving reads it, then tried with one GET
// to each endpoint; 0 when all three worked.
int check() {
  try {
    const auto checked = adapters::check_configuration(Environment::of_process());
    if (!checked) return report(checked.error());
    const int printed = print_text({checked.value().report});
    return checked.value().worked ? printed : 1;
  } catch (const std::exception& exception) {
    return report(ProcessError{exception.what(), std::nullopt});
  }
}

}  // namespace

std::optional<InfoRequest> find_info_request(int argc, const char* const* argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--") break;
    if (argument == "--help") return InfoRequest::Help;
    if (argument == "--version") return InfoRequest::Version;
    if (argument == "--check") return InfoRequest::Check;
  }
  return std::nullopt;
}

int run_server_program(int argc, char** argv, const ProgramTexts& texts,
                       Result<void, ProcessError> (*serve)()) {
  adapters::hold_closed_standard_streams();
  (void)std::signal(SIGPIPE, SIG_IGN);
  if (const auto request = find_info_request(argc, argv)) {
    if (*request == InfoRequest::Help) {
      return print_text({texts.help_intro, kSettingsHelp, texts.help_outro});
    }
    if (*request == InfoRequest::Check) return check();
    return print_text({texts.program, " (valmora) " VALMORA_PROJECT_VERSION "\n", kLicenceNotice});
  }
  // The process's policy, set before anything is read: freed memory kept
  // for the next large answer, and a pipe that takes a large answer in a
  // few writes.
  tune_heap_for_large_answers();
  adapters::enlarge_pipe_buffer(1, adapters::kOutputPipeSize);
  try {
    auto served = serve();
    if (!served) return report(served.error());
    return 0;
  } catch (const std::exception& exception) {
    // Only allocation failures can get here; end with a report, not an abort.
    return report(ProcessError{exception.what(), std::nullopt});
  }
}

}  // namespace valmora::rpc_server
