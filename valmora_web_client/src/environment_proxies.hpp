#pragma once

#include <string>

#include "no_proxy_rules.hpp"
#include "valmora/base/environment.hpp"
#include "valmora/url/url.hpp"

namespace valmora::web_client {

// The proxies that the conventional variables name, read once. Each variable
// is looked up in upper case first, then in lower case, and an empty value
// counts as unset: HTTP_PROXY serves http targets, HTTPS_PROXY https
// targets, ALL_PROXY both where the specific one is missing or unusable, and
// the hosts that NO_PROXY lists go direct.
class EnvironmentProxies {
 public:
  static EnvironmentProxies from(const Environment& environment);

  // The proxy for a request to `url` in libcurl's form, empty for none.
  const std::string& proxy_for(const url::Url& url) const;

 private:
  std::string http_;
  std::string https_;
  NoProxyRules no_proxy_;
};

}  // namespace valmora::web_client
