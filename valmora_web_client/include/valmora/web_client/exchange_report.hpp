#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace valmora::web_client {

// What one GET's exchange was, as libcurl recorded it, for a person checking
// a configuration. Every text shows passwords as "***".
struct ExchangeReport {
  std::string url;  // of the last hop
  unsigned redirects = 0;
  std::string remote_address;  // the peer connected to, "IP port"; empty when none was
  std::string http_version;    // "HTTP/1.1", "HTTP/2"; empty when no response came
  // libcurl's own words for the TLS connection ("TLSv1.3 / TLS_AES_256_GCM_SHA384"),
  // and the server certificate's fields; empty without TLS.
  std::string tls;
  std::string certificate_subject;
  std::string certificate_issuer;
  std::string certificate_expiry;
  long status = 0;  // 0 when no response head came
  // Microseconds from the start of the last hop to the end of each phase;
  // 0 for a phase that did not happen.
  std::int64_t name_lookup_us = 0;
  std::int64_t connect_us = 0;
  std::int64_t tls_us = 0;
  std::int64_t first_byte_us = 0;
  std::int64_t total_us = 0;
  std::uint64_t body_bytes_received = 0;  // as they came, before any decoding
  std::uint64_t body_bytes = 0;           // as handed on, decoded
  std::string cause;                      // why the GET failed; empty when it did not
};

// Takes the report of each GET as it ends.
using ExchangeObserver = std::function<void(const ExchangeReport&)>;

// The settings a web client runs with, as a person should see them.
struct WebClientSettingsReport {
  // Where the proxy of a request to the base URL comes from.
  enum class ProxySource {
    None,        // no proxy: requests go direct
    Configured,  // the client's own proxy, for every request
    Variable,    // the proxy variable named, for requests of the base URL's scheme
    Bypassed,    // the variable named, but NO_PROXY sends the base URL's host direct
  };

  std::string base_url;  // the password as "***"
  ProxySource proxy_source = ProxySource::None;
  std::string proxy_variable;  // for Variable and Bypassed
  std::string proxy;           // as given, the password as "***"
  std::string proxy_problem;   // why the proxy cannot be used; empty when it can
  // SSL_CERT_FILE's and SSL_CERT_DIR's values; both empty for the system's store.
  std::string trust_file;
  std::string trust_directory;
};

}  // namespace valmora::web_client
