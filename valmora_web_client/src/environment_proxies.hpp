#pragma once

#include <string>

#include "no_proxy_rules.hpp"
#include "valmora/base/environment.hpp"
#include "valmora/url/url.hpp"

namespace valmora::web_client {

// The proxy that one variable of the environment names.
struct ProxyVariable {
  std::string name;   // the variable read; empty when none is set
  std::string value;  // its text, with any password as "***"
  std::string proxy;  // in libcurl's form; empty when the text is no usable proxy URL

  bool is_set() const { return !name.empty(); }
  bool is_usable() const { return !proxy.empty(); }
};

// The proxies that the conventional variables name, read once. For each
// scheme the first non-empty variable of its own (upper case, then lower
// case), else of ALL_PROXY, is the one chosen: HTTP_PROXY for http targets,
// HTTPS_PROXY for https ones. An empty value counts as unset; a value that
// is no usable proxy URL stays chosen, so that the requests it would carry
// fail instead of going direct. The hosts that NO_PROXY lists go direct.
class EnvironmentProxies {
 public:
  static EnvironmentProxies from(const Environment& environment);

  // The variable that serves a request to `url`; one that is not set when
  // the request goes direct.
  const ProxyVariable& proxy_for(const url::Url& url) const;
  // The variable chosen for the scheme of `url`, whatever NO_PROXY says.
  const ProxyVariable& variable_for(const url::Url& url) const;
  // Whether NO_PROXY sends requests to `url` direct.
  bool bypasses(const url::Url& url) const { return no_proxy_.matches(url.host()); }

 private:
  ProxyVariable http_;
  ProxyVariable https_;
  NoProxyRules no_proxy_;
};

// Why a request cannot go through `variable`, which is set but not usable:
// its name and value (never its password), and the usual cause.
std::string unusable_proxy_cause(const ProxyVariable& variable);

}  // namespace valmora::web_client
