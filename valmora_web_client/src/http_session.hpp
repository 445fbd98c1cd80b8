#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "environment_proxies.hpp"
#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
#include "valmora/web_client/http_error.hpp"
#include "valmora/web_client/http_response.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {

// Where TLS peers are checked against: the files that SSL_CERT_FILE and
// SSL_CERT_DIR name, each empty for the system default.
struct TrustAnchors {
  std::string file;
  std::string directory;
};

// libcurl's handles, each freed by its own function when dropped.
struct CurlEasyCleanup {
  void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct CurlHeaderListFree {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlHeaderListFree>;

struct HttpSessionSettings {
  std::vector<std::pair<std::string, std::string>> headers;  // valid names and values
  std::optional<std::string> proxy;                          // in libcurl's form
  EnvironmentProxies environment_proxies;                    // used when `proxy` is absent
  TrustAnchors trust_anchors;
  Milliseconds timeout{0};
  Milliseconds connect_timeout{0};
  std::uint64_t max_body_bytes = 0;  // 0 is no limit
  bool verbose = false;
};

// The one libcurl easy handle that every copy of a web client shares, with
// the options that never change set once. Keeping the handle keeps its
// connection pool, TLS sessions and CA store. Exchanges are serialised.
class HttpSession {
 public:
  // Nothing when libcurl cannot be set up.
  static std::shared_ptr<HttpSession> create(HttpSessionSettings settings);

  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  Result<HttpResponse, HttpError> get(const url::Url& target);

  bool verbose() const noexcept { return settings_.verbose; }

 private:
  // What the callbacks learn about the response in flight.
  struct Exchange {
    CURL* curl = nullptr;
    std::string* body = nullptr;
    bool awaiting_status_line = true;
    bool head_complete = false;  // a final (non-1xx) response head has ended
    bool discard_body = false;   // the body of a redirect that will be followed
    bool body_reserved = false;
    std::uint64_t max_body_bytes = 0;  // 0 is no limit; the body never holds more
    long status = 0;
    bool has_location = false;
    std::string sent_reason;  // buffers reused from one response to the next
    std::string location;

    void start(std::string& body_buffer);
  };

  explicit HttpSession(HttpSessionSettings settings);
  bool configure();
  // Each is false when libcurl refused the option (out of memory).
  bool set_timeout(long milliseconds);
  bool set_headers(curl_slist* headers);
  bool set_environment_proxy(const url::Url& url);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
  // Whether the response head announces a Content-Length above the limit.
  static bool announces_too_large_body(const Exchange& exchange);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static int on_debug(CURL* curl, curl_infotype type, char* data, std::size_t size, void* user);

  HttpSessionSettings settings_;
  long total_timeout_ms_ = 0;  // as libcurl takes it: 0 is no limit
  bool always_fails_ = false;  // a zero time-out lets no request through

  std::mutex mutex_;
  // The lists are declared before the handle that points at them, so the
  // handle is cleaned up first.
  CurlHeaderList headers_;               // every default header
  CurlHeaderList cross_origin_headers_;  // without the credentials
  CurlEasyHandle curl_;
  curl_slist* current_headers_ = nullptr;  // one of the two lists above
  long current_timeout_ms_ = 0;
  std::string current_proxy_;
  Exchange exchange_;
};

}  // namespace valmora::web_client
