#include "command_line.hpp"

#include <cstdio>
#include <string_view>

#ifndef VALMORA_PROJECT_VERSION
#error "VALMORA_PROJECT_VERSION must name the project's version"
#endif

namespace valmora::rpc_server {

namespace {

constexpr std::string_view kHelp =
    R"(Usage: valmora_rpc_server [--help | --version]
Answers JSON-RPC 2.0 requests from the price service's HTTPS REST API: one
request per line on standard input, one answer per line on standard output,
until standard input ends. Methods: version.get, vendor.get and
product-prices.current-day.get.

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

Exit status: 0 when standard input has ended; 1 for a bad setting (reported
on standard error), input that is not UTF-8, or a failed read or write.

Full documentation: man valmora_rpc_server
)";

constexpr std::string_view kVersion = "valmora_rpc_server (valmora) " VALMORA_PROJECT_VERSION R"(
Copyright (c) 2026 the valmora developers
License: MIT <https://opensource.org/licenses/MIT>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

}  // namespace

std::optional<InfoRequest> find_info_request(int argc, const char* const* argv) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--") break;
    if (argument == "--help") return InfoRequest::Help;
    if (argument == "--version") return InfoRequest::Version;
  }
  return std::nullopt;
}

std::string_view info_text(InfoRequest request) {
  return request == InfoRequest::Help ? kHelp : kVersion;
}

int print_info(InfoRequest request) {
  const std::string_view text = info_text(request);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace valmora::rpc_server
