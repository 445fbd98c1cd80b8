/*
 * Picks the proxy for a URL from environment variables. from() reads them once into the object;
 * proxy_for() then only chooses by scheme and applies the exception list, without looking at the
 * environment again.
 */
#include "environment_proxies.hpp"

#include <optional>
#include <string_view>

#include "proxy_url.hpp"

namespace valmora::web_client {

namespace {

std::optional<std::string_view> variable(const Environment& environment,
                                         std::string_view upper_case, std::string_view lower_case) {
  for (const std::string_view name : {upper_case, lower_case}) {
    const std::optional<std::string_view> value = environment.find(name);
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

std::string proxy_variable(const Environment& environment, std::string_view upper_case,
                           std::string_view lower_case) {
  const std::optional<std::string_view> text = variable(environment, upper_case, lower_case);
  if (!text) return {};
  // A value that parse_proxy refuses becomes empty, the same as an unset one, which lets from()
  // fall back on ALL_PROXY. The lower-case name is not tried in that case, as variable() stops at
  // the first non-empty value.
  return parse_proxy(*text).value_or(std::string());
}

}  // namespace

EnvironmentProxies EnvironmentProxies::from(const Environment& environment) {
  EnvironmentProxies proxies;
  const std::string all = proxy_variable(environment, "ALL_PROXY", "all_proxy");
  proxies.http_ = proxy_variable(environment, "HTTP_PROXY", "http_proxy");
  if (proxies.http_.empty()) proxies.http_ = all;
  proxies.https_ = proxy_variable(environment, "HTTPS_PROXY", "https_proxy");
  if (proxies.https_.empty()) proxies.https_ = all;
  if (const std::optional<std::string_view> list = variable(environment, "NO_PROXY", "no_proxy")) {
    proxies.no_proxy_ = NoProxyRules(*list);
  }
  return proxies;
}

const std::string& EnvironmentProxies::proxy_for(const url::Url& url) const {
  // The result is a reference, so the empty answer needs a string that outlives the call; the
  // other answers live as long as this object.
  static const std::string kNone;
  const std::string& proxy = url.scheme() == "https" ? https_ : http_;
  if (proxy.empty() || no_proxy_.matches(url.host())) return kNone;
  return proxy;
}

}  // namespace valmora::web_client
