#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "valmora/base/environment.hpp"
#include "valmora/base/result.hpp"
#include "valmora/rpc_server/process_error.hpp"
#include "valmora/web_client/log_level.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::rpc_server::adapters {

// The price service's public API; VALMORA_BASE_URI points the server elsewhere.
inline constexpr std::string_view kDefaultBaseUri = "https://api.valmora.io/";
inline constexpr std::uint64_t kDefaultTimeoutMs = 30000;
inline constexpr std::uint64_t kDefaultConnectTimeoutMs = 10000;
inline constexpr std::string_view kDefaultVersionPath = "api/version";
inline constexpr std::string_view kDefaultVendorPath = "api/vendor-branch";
inline constexpr std::string_view kDefaultProductPricesCurrentDayPath =
    "api/product-prices/current-day";
// Requests worked on at once: one by default, as many as this at most.
inline constexpr std::uint64_t kDefaultMaxConcurrentRequests = 1;
inline constexpr std::uint64_t kMostConcurrentRequests = 1024;

// Looks up one environment variable: its value, or nullopt when it is absent.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Looks up the server's own variables in `environment`: a value that is not
// valid UTF-8 counts as absent.
EnvironmentLookup settings_lookup(const Environment& environment);

// Everything the server is told at start: the built web client, the
// endpoint paths and how many requests it works on at once.
struct RpcServerConfig {
  web_client::WebClient web_client;
  std::string version_path;
  std::string vendor_path;
  std::string product_prices_current_day_path;
  std::uint64_t max_concurrent_requests = kDefaultMaxConcurrentRequests;
  // VALMORA_BASE_URI was not set at all, so the web client asks
  // kDefaultBaseUri.
  bool base_uri_is_default = false;

  // Reads the server's variables from `environment` and builds the web
  // client, which reads its trust anchors and proxies there too. The first
  // bad variable ends the reading with its error.
  static Result<RpcServerConfig, ProcessError> from_environment(const Environment& environment);
  // The same with the server's variables asked of `lookup`, so that tests can
  // see what is read and in which order.
  static Result<RpcServerConfig, ProcessError> from_lookup(const EnvironmentLookup& lookup,
                                                           Environment web_client_environment);
};

// A decimal unsigned 64-bit number: digits only after one optional "+",
// leading zeros allowed. On failure, the message of the parser's error.
Result<std::uint64_t, std::string> parse_u64(std::string_view text);

// The number in variable `name`, or `default_value` when it is absent. A bad
// value fails with "<name> must be a valid positive integer" and the parser's
// error as the cause.
Result<std::uint64_t, ProcessError> parse_u64_env(const EnvironmentLookup& lookup,
                                                  std::string_view name,
                                                  std::uint64_t default_value);

// The number in variable `name` when it lies in 1 to `most`, or
// `default_value` when the variable is absent. Besides the errors of
// parse_u64_env, zero fails with the cause "number would be zero for
// non-zero type" and a number above `most` with "number too large to fit in
// target type".
Result<std::uint64_t, ProcessError> parse_bounded_count_env(const EnvironmentLookup& lookup,
                                                            std::string_view name,
                                                            std::uint64_t default_value,
                                                            std::uint64_t most);

// A log level word in any mix of case ("info", "INFO"); nullopt otherwise.
std::optional<web_client::LogLevel> parse_log_level(std::string_view text);

}  // namespace valmora::rpc_server::adapters
