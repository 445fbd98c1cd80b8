/*
 * Chooses the proxy for a request from environment variables: from() stores what they name, and
 * proxy_for() then answers from that for each URL, redirect targets included.
 */
#include "environment_proxies.hpp"

#include <initializer_list>
#include <optional>
#include <string_view>

#include "proxy_url.hpp"
#include "secret_redaction.hpp"

namespace valmora::web_client {

namespace {

// The order of `names` is the precedence. The result owns no text, it only views it.
std::optional<std::pair<std::string_view, std::string_view>> first_set(
    const Environment& environment, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    const std::optional<std::string_view> value = environment.find(name);
    if (value && !value->empty()) return std::pair{name, *value};
  }
  return std::nullopt;
}

ProxyVariable proxy_variable(const Environment& environment,
                             std::initializer_list<std::string_view> names) {
  const auto found = first_set(environment, names);
  if (!found) return {};
  const auto [name, text] = *found;
  // Text that does not parse leaves `proxy` empty but `name` filled: set, yet not usable.
  return ProxyVariable{std::string(name), redact_password(text),
                       parse_proxy(text).value_or(std::string())};
}

}  // namespace

EnvironmentProxies EnvironmentProxies::from(const Environment& environment) {
  EnvironmentProxies proxies;
  proxies.http_ =
      proxy_variable(environment, {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"});
  proxies.https_ =
      proxy_variable(environment, {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"});
  if (const auto list = first_set(environment, {"NO_PROXY", "no_proxy"})) {
    proxies.no_proxy_ = NoProxyRules(list->second);
  }
  return proxies;
}

const ProxyVariable& EnvironmentProxies::variable_for(const url::Url& url) const {
  return url.scheme() == "https" ? https_ : http_;
}

const ProxyVariable& EnvironmentProxies::proxy_for(const url::Url& url) const {
  // Static because a reference to it is returned; its empty `proxy` tells libcurl to connect
  // directly.
  static const ProxyVariable kDirect;
  const ProxyVariable& variable = variable_for(url);
  // An unusable variable is returned too, and HttpSession must reject it before sending, since its
  // empty `proxy` would mean a direct connection.
  if (!variable.is_set() || bypasses(url)) return kDirect;
  return variable;
}

// A raw / ends a URL's authority: in u:a/b@host it stops at u:a, before the host.
std::string unusable_proxy_cause(const ProxyVariable& variable) {
  return variable.name + " is no usable proxy URL (" + variable.value +
         "); a password with reserved characters such as # or / must be percent-encoded";
}

}  // namespace valmora::web_client
