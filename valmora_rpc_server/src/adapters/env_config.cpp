/*
 * Turns environment variables into a ready server configuration. Values are read through a lookup
 * function, so the parsing does not depend on where they come from. An unset variable takes its
 * default or stays absent, whereas one that is set but malformed ends the reading with an error
 * naming the variable. The first failure is the one returned, which makes the order of the steps
 * part of the behaviour. The web client is built last, from settings already checked.
 */
#include "valmora/rpc_server/adapters/env_config.hpp"

#include <array>
#include <limits>
#include <utility>

#include "valmora/base/ascii.hpp"
#include "valmora/base/utf8.hpp"
#include "valmora/web_client/content_codings.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::rpc_server::adapters {
namespace {

// The default stands in only for an absent value: a variable set to an empty string yields that
// empty string.
std::string text_or(const EnvironmentLookup& lookup, std::string_view name,
                    std::string_view default_value) {
  std::optional<std::string> value = lookup(name);
  return value ? std::move(*value) : std::string(default_value);
}

}  // namespace

// The lookup keeps a reference to `environment`, which must therefore outlive it. A value that is
// not valid UTF-8 is treated as unset, so the caller's default applies instead of an error.
EnvironmentLookup settings_lookup(const Environment& environment) {
  return [&environment](std::string_view name) -> std::optional<std::string> {
    const std::optional<std::string_view> value = environment.find(name);
    if (!value || !utf8::is_valid(*value)) return std::nullopt;
    return std::string(*value);
  };
}

// Accepts decimal digits with at most one leading plus sign. "+42" and "042" both give 42, while
// "-1", "4 2" and "+" are refused as invalid digits.
Result<std::uint64_t, std::string> parse_u64(std::string_view text) {
  if (text.empty()) return fail(std::string("cannot parse integer from empty string"));
  std::string_view digits = text;
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    // A sign alone is not a number.
    if (digits.empty()) return fail(std::string("invalid digit found in string"));
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  bool too_large = false;
  for (const char c : digits) {
    if (!ascii::is_digit(c)) return fail(std::string("invalid digit found in string"));
    // The bound is tested by division because `value * 10 + digit` could wrap around. With value
    // 1844674407370955161, digit 5 passes, as (kMax - 5) / 10 is that same number; digit 6 lowers
    // the quotient by one and is too large.
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // A bad digit after an overflow still reports the bad digit.
    if (too_large || value > (kMax - digit) / 10) {
      // From here on the loop only looks for bad digits; `value` is no longer updated or returned.
      too_large = true;
      continue;
    }
    value = value * 10 + digit;
  }
  if (too_large) return fail(std::string("number too large to fit in target type"));
  return value;
}

// Zero is accepted here, and the default is returned without any check. The error pairs a message
// naming the variable with the parser's own cause.
Result<std::uint64_t, ProcessError> parse_u64_env(const EnvironmentLookup& lookup,
                                                  std::string_view name,
                                                  std::uint64_t default_value) {
  const std::optional<std::string> value = lookup(name);
  if (!value) return default_value;
  auto number = parse_u64(*value);
  if (!number) {
    return fail(ProcessError{std::string(name) + " must be a valid positive integer",
                             std::move(number).error()});
  }
  return *number;
}

// Narrows `parse_u64_env` to the range 1 to `most`, both included. The default passes through the
// same tests, so it has to lie in that range too.
Result<std::uint64_t, ProcessError> parse_bounded_count_env(const EnvironmentLookup& lookup,
                                                            std::string_view name,
                                                            std::uint64_t default_value,
                                                            std::uint64_t most) {
  std::uint64_t count = 0;
  VALMORA_TRY_ASSIGN(count, parse_u64_env(lookup, name, default_value));
  const auto refused = [&](const char* cause) {
    return fail(ProcessError{std::string(name) + " must be a valid positive integer", cause});
  };
  if (count == 0) return refused("number would be zero for non-zero type");
  if (count > most) return refused("number too large to fit in target type");
  return count;
}

// The whole text must match a level's name, in any letter case: "WARN" gives Warn, but "warn "
// with a trailing space gives nothing.
std::optional<web_client::LogLevel> parse_log_level(std::string_view text) {
  using web_client::LogLevel;
  static constexpr std::array<std::pair<std::string_view, LogLevel>, 5> kLevels = {{
      {"error", LogLevel::Error},
      {"warn", LogLevel::Warn},
      {"info", LogLevel::Info},
      {"debug", LogLevel::Debug},
      {"trace", LogLevel::Trace},
  }};
  for (const auto& [word, level] : kLevels) {
    if (ascii::equals_ignoring_case(text, word)) return level;
  }
  return std::nullopt;
}

// `lookup` supplies the server's own settings, while `web_client_environment` is handed on whole
// to the web client's configuration.
Result<RpcServerConfig, ProcessError> RpcServerConfig::from_lookup(
    const EnvironmentLookup& lookup, Environment web_client_environment) {
  web_client::WebClientConfig client_config;
  client_config.environment = std::move(web_client_environment);
  std::optional<std::string> base_uri = lookup("VALMORA_BASE_URI");
  // Tells whether the variable was unset, not whether the addresses are equal: spelling out the
  // default address still gives false.
  const bool base_uri_is_default = !base_uri;
  client_config.base_uri = base_uri ? std::move(*base_uri) : std::string(kDefaultBaseUri);

  std::uint64_t timeout_ms = 0;
  VALMORA_TRY_ASSIGN(timeout_ms, parse_u64_env(lookup, "VALMORA_TIMEOUT_MS", kDefaultTimeoutMs));
  client_config.timeout = web_client::Milliseconds(timeout_ms);

  std::uint64_t connect_timeout_ms = 0;
  VALMORA_TRY_ASSIGN(connect_timeout_ms,
                     parse_u64_env(lookup, "VALMORA_CONNECT_TIMEOUT_MS", kDefaultConnectTimeoutMs));
  client_config.connect_timeout = web_client::Milliseconds(connect_timeout_ms);

  client_config.log_level = web_client::LogLevel::Info;
  // Info holds only while the variable is unset; an unknown word, or an empty one, is an error and
  // not a fall back to Info.
  if (std::optional<std::string> level_text = lookup("VALMORA_LOG_LEVEL")) {
    const std::optional<web_client::LogLevel> level = parse_log_level(*level_text);
    if (!level) {
      return fail(
          ProcessError{"Unsupported VALMORA_LOG_LEVEL value: " + *level_text, std::nullopt});
    }
    client_config.log_level = *level;
  }

  client_config.proxy = lookup("HTTPS_PROXY");

  std::string version_path = text_or(lookup, "VALMORA_VERSION_PATH", kDefaultVersionPath);
  std::string vendor_path = text_or(lookup, "VALMORA_VENDOR_PATH", kDefaultVendorPath);
  std::string prices_path = text_or(lookup, "VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH",
                                    kDefaultProductPricesCurrentDayPath);

  // The body limit is read after the paths, and its error comes after those
  // of the base URI and the proxy, which are checked here without building the
  // client yet.
  auto max_body_bytes =
      parse_u64_env(lookup, "VALMORA_MAX_BODY_BYTES", web_client::kDefaultMaxBodyBytes);
  if (auto checked = web_client::WebClientConfig::check(client_config); !checked) {
    return fail(ProcessError{checked.error().message(), std::nullopt});
  }
  if (!max_body_bytes) return fail(std::move(max_body_bytes).error());
  client_config.max_body_bytes = *max_body_bytes;

  std::uint64_t max_concurrent_requests = 0;
  VALMORA_TRY_ASSIGN(
      max_concurrent_requests,
      parse_bounded_count_env(lookup, "VALMORA_MAX_CONCURRENT_REQUESTS",
                              kDefaultMaxConcurrentRequests, kMostConcurrentRequests));
  // Read last of all, so that the errors before keep their order.
  if (std::optional<std::string> accept_encoding = lookup("VALMORA_ACCEPT_ENCODING")) {
    // Tested before it is stored, so the error can quote the text as given. An unset variable
    // leaves the client configuration's own value in place.
    if (!web_client::is_supported_accept_encoding(*accept_encoding)) {
      return fail(ProcessError{"Unsupported VALMORA_ACCEPT_ENCODING value: " + *accept_encoding,
                               std::nullopt});
    }
    client_config.accept_encoding = std::move(accept_encoding);
  }
  // Every variable is read and checked: the client is built once, here.
  auto client = web_client::WebClientConfig::build(std::move(client_config));
  // The earlier check does not replace this test, since building can report an error of its own.
  if (!client) return fail(ProcessError{client.error().message(), std::nullopt});
  return RpcServerConfig{std::move(client).value(), std::move(version_path), std::move(vendor_path),
                         std::move(prices_path),    max_concurrent_requests, base_uri_is_default};
}

Result<RpcServerConfig, ProcessError> RpcServerConfig::from_environment(
    const Environment& environment) {
  // The environment goes in twice: by reference for the lookup, which is used only during this
  // call, and as a copy that the client configuration takes over.
  return from_lookup(settings_lookup(environment), environment);
}

}  // namespace valmora::rpc_server::adapters
