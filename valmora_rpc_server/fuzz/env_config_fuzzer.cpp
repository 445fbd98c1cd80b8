// libFuzzer entry for the configuration read from the environment. The input
// is a list of variables separated by NUL bytes, each a selector byte
// followed by the value. The configuration builds or fails with one error;
// a password put into the base URI or the proxy never shows in that error,
// whatever surrounds it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/utf8.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"

namespace {

constexpr std::array<std::string_view, 9> kVariables = {"VALMORA_BASE_URI",
                                                        "VALMORA_TIMEOUT_MS",
                                                        "VALMORA_CONNECT_TIMEOUT_MS",
                                                        "VALMORA_LOG_LEVEL",
                                                        "HTTPS_PROXY",
                                                        "VALMORA_VERSION_PATH",
                                                        "VALMORA_VENDOR_PATH",
                                                        "VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH",
                                                        "VALMORA_MAX_BODY_BYTES"};

constexpr std::string_view kPassword = "hunter2";

// Puts credentials with the password into the middle of `value`; nothing
// after them holds an "@", so they stand before the host whatever the rest
// is. Nothing when the text around them holds the password too (dropping the
// "@" of "hunte@r2" makes one): it would show as part of the host.
std::optional<std::string> with_password(std::string_view value) {
  const std::string_view before = value.substr(0, value.size() / 2);
  std::string after;
  for (const char c : value.substr(before.size())) {
    if (c != '@') after.push_back(c);
  }
  if (after.find(kPassword) != std::string::npos) return std::nullopt;
  return std::string(before) + "u:" + std::string(kPassword) + "@" + after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The password may only come from where this entry puts it.
  if (input.find(kPassword) != std::string_view::npos) return 0;
  std::map<std::string_view, std::string> environment;
  bool password_given = false;
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    const std::string_view record = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (record.empty()) continue;
    const auto selector = static_cast<unsigned char>(record.front());
    const std::string_view name = kVariables[selector % kVariables.size()];
    std::string value(record.substr(1));
    // The high bit of the selector asks for a password in a URL variable.
    if ((selector & 0x80U) != 0 && (name == "VALMORA_BASE_URI" || name == "HTTPS_PROXY")) {
      std::optional<std::string> with = with_password(value);
      if (!with) return 0;
      value = std::move(*with);
      password_given = true;
    }
    // The process environment drops values that are not UTF-8.
    if (valmora::utf8::is_valid(value)) environment[name] = value;
  }

  const auto lookup = [&environment](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
  auto config = valmora::rpc_server::adapters::RpcServerConfig::from_lookup(
      lookup, valmora::Environment(
                  valmora::Environment::Variables(environment.begin(), environment.end())));
  if (config) return 0;
  const valmora::rpc_server::ProcessError& error = config.error();
  const std::string report = valmora::rpc_server::render_error_report(error);
  if (!valmora::utf8::is_valid(report)) __builtin_trap();
  if (password_given && report.find(kPassword) != std::string::npos) __builtin_trap();
  return 0;
}
