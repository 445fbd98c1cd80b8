#include "http_session.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string_view>

#include "reason_phrase.hpp"

namespace valmora::web_client {

namespace {

// The longest time-out passed to libcurl; anything longer means no limit. It
// fits every integer type that libcurl keeps time-outs in.
constexpr std::uint64_t kLongestTimeoutMs = std::numeric_limits<int>::max();

constexpr unsigned kMaxRedirects = 10;

constexpr long kReceiveBufferSize = 512L * 1024L;

// A body larger than this still arrives whole; it is just not reserved ahead.
constexpr curl_off_t kLargestReservation = curl_off_t{64} << 20;

bool global_init() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// Headers that carry credentials, which a redirect to another origin must
// not receive.
bool carries_credentials(std::string_view name) {
  return equals_ignoring_case(name, "authorization") || equals_ignoring_case(name, "cookie") ||
         equals_ignoring_case(name, "proxy-authorization");
}

bool is_requestable(const url::Url& url) {
  return (url.scheme() == "http" || url.scheme() == "https") && url.has_host() &&
         !url.host().empty();
}

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string header_line(const std::string& name, const std::string& value) {
  // libcurl drops a header written "Name:"; "Name;" sends it with no value.
  return value.empty() ? name + ";" : name + ": " + value;
}

// False when libcurl is out of memory; the list is then left as it was.
bool append_line(CurlHeaderList& list, const std::string& line) {
  curl_slist* const head = curl_slist_append(list.get(), line.c_str());
  if (head == nullptr) return false;
  // The head stays the same once the list has one; the first line makes it.
  if (!list) list.reset(head);
  return true;
}

}  // namespace

void HttpSession::Exchange::start(std::string& body_buffer) {
  body = &body_buffer;
  awaiting_status_line = true;
  head_complete = false;
  discard_body = false;
  body_reserved = false;
  status = 0;
  has_location = false;
  sent_reason.clear();
  location.clear();
}

std::shared_ptr<HttpSession> HttpSession::create(HttpSessionSettings settings) {
  if (!global_init()) return nullptr;
  std::shared_ptr<HttpSession> session(new HttpSession(std::move(settings)));
  if (!session->configure()) return nullptr;
  return session;
}

HttpSession::HttpSession(HttpSessionSettings settings) : settings_(std::move(settings)) {
  const std::uint64_t timeout = settings_.timeout.count();
  total_timeout_ms_ = timeout > kLongestTimeoutMs ? 0 : static_cast<long>(timeout);
  always_fails_ = settings_.timeout.count() == 0 || settings_.connect_timeout.count() == 0;
}

bool HttpSession::configure() {
  curl_.reset(curl_easy_init());
  if (!curl_) return false;
  exchange_.curl = curl_.get();
  exchange_.max_body_bytes = settings_.max_body_bytes;

  for (const auto& [name, value] : settings_.headers) {
    const std::string line = header_line(name, value);
    if (!append_line(headers_, line)) return false;
    if (!carries_credentials(name) && !append_line(cross_origin_headers_, line)) return false;
  }

  const long connect_timeout_ms = static_cast<long>(
      std::min<std::uint64_t>(settings_.connect_timeout.count(), kLongestTimeoutMs));
  current_timeout_ms_ = total_timeout_ms_;
  current_headers_ = headers_.get();
  const TrustAnchors& trust = settings_.trust_anchors;
  const char* ca_file = trust.file.empty() ? nullptr : trust.file.c_str();
  // Debian's libcurl names a CA directory as well as the bundle, which turns
  // the CA store cache off: drop the directory unless SSL_CERT_DIR asks for one.
  const char* ca_directory = trust.directory.empty() ? nullptr : trust.directory.c_str();
  const char* proxy = settings_.proxy ? settings_.proxy->c_str() : "";

  CURL* const curl = curl_.get();
  bool ok = true;
  const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
  // Redirects are followed here, with the URL Standard's resolution.
  set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L));
  // The URL is already normalised; libcurl must not touch its path again.
  set(curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_2TLS}));
  set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L));
  if (ca_file != nullptr) {
    set(curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file));
    set(curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, ca_file));
  }
  set(curl_easy_setopt(curl, CURLOPT_CAPATH, ca_directory));
  set(curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, ca_directory));
  set(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_timeout_ms_));
  set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms));
  // An empty proxy switches libcurl's own reading of the environment off; an
  // empty exception list keeps it from reading NO_PROXY.
  set(curl_easy_setopt(curl, CURLOPT_PROXY, proxy));
  set(curl_easy_setopt(curl, CURLOPT_NOPROXY, ""));
  set(curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (headers_) set(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get()));
  // A large body arrives in a quarter of the reads and waits that 128 KiB
  // would take.
  set(curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize));
  set(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpSession::on_header));
  set(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange_));
  set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpSession::on_body));
  set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange_));
  if (settings_.verbose) {
    // The diagnostics go to a sink that drops them: nothing reaches stderr.
    set(curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &HttpSession::on_debug));
    set(curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L));
  }
  return ok;
}

bool HttpSession::set_timeout(long milliseconds) {
  if (milliseconds == current_timeout_ms_) return true;
  if (curl_easy_setopt(curl_.get(), CURLOPT_TIMEOUT_MS, milliseconds) != CURLE_OK) return false;
  current_timeout_ms_ = milliseconds;
  return true;
}

bool HttpSession::set_headers(curl_slist* headers) {
  if (headers == current_headers_) return true;
  if (curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers) != CURLE_OK) return false;
  current_headers_ = headers;
  return true;
}

bool HttpSession::set_environment_proxy(const url::Url& url) {
  const std::string& proxy = settings_.environment_proxies.proxy_for(url);
  if (proxy == current_proxy_) return true;
  // libcurl copies the text, so a refusal leaves the previous proxy in force.
  if (curl_easy_setopt(curl_.get(), CURLOPT_PROXY, proxy.c_str()) != CURLE_OK) return false;
  current_proxy_ = proxy;
  return true;
}

Result<HttpResponse, HttpError> HttpSession::get(const url::Url& target) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!is_requestable(target)) return fail(HttpError{HttpError::Kind::Builder, target});
  if (always_fails_) return fail(HttpError{HttpError::Kind::Request, target});

  const auto started = std::chrono::steady_clock::now();
  std::optional<url::Url> redirected;  // the URL asked for after the last redirect
  const url::Url* current = &target;
  for (unsigned redirects = 0;; ++redirects) {
    long timeout_ms = total_timeout_ms_;
    if (redirects > 0 && total_timeout_ms_ > 0) {
      // The time-out covers the whole chain of redirects.
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
      if (elapsed >= total_timeout_ms_) return fail(HttpError{HttpError::Kind::Request, *current});
      timeout_ms = total_timeout_ms_ - static_cast<long>(elapsed);
    }
    // libcurl refuses an option only when out of memory: the request is not sent.
    const bool prepared =
        set_timeout(timeout_ms) &&
        set_headers(same_origin(*current, target) ? headers_.get() : cross_origin_headers_.get()) &&
        (settings_.proxy || set_environment_proxy(*current)) &&
        curl_easy_setopt(curl_.get(), CURLOPT_URL, current->href().c_str()) == CURLE_OK;
    if (!prepared) return fail(HttpError{HttpError::Kind::Request, *current});

    std::string body;
    exchange_.start(body);
    const CURLcode code = curl_easy_perform(curl_.get());
    exchange_.body = nullptr;

    if (!exchange_.head_complete) {
      const auto kind =
          code == CURLE_URL_MALFORMAT ? HttpError::Kind::Builder : HttpError::Kind::Request;
      return fail(HttpError{kind, *current});
    }
    if (is_followed_redirect(exchange_.status) && exchange_.has_location) {
      if (redirects == kMaxRedirects) return fail(HttpError{HttpError::Kind::Redirect, *current});
      std::optional<url::Url> next = url::Url::parse(exchange_.location, current);
      if (!next || !is_requestable(*next)) {
        return fail(HttpError{HttpError::Kind::Redirect, *current});
      }
      redirected = std::move(next);
      current = &*redirected;
      continue;
    }

    const auto status = static_cast<std::uint16_t>(std::clamp(exchange_.status, 0L, 999L));
    std::string reason = display_reason_phrase(status, exchange_.sent_reason);
    const bool body_failed = code != CURLE_OK;
    if (redirected) {
      return HttpResponse{status, std::move(reason), std::move(*redirected), std::move(body),
                          body_failed};
    }
    return HttpResponse{status, std::move(reason), target, std::move(body), body_failed};
  }
}

std::size_t HttpSession::on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (exchange.head_complete) return length;  // trailers
  try {
    if (exchange.awaiting_status_line) {
      // A new response head (an informational one may come first).
      exchange.awaiting_status_line = false;
      exchange.sent_reason.assign(reason_phrase_of_status_line(line));
      exchange.has_location = false;
      exchange.location.clear();
      return length;
    }
    if (without_line_end(line).empty()) {
      long status = 0;
      curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
      if (status < 200) {
        // An interim head, or a proxy's answer to CONNECT (code 0 here):
        // the final head follows.
        exchange.awaiting_status_line = true;
      } else {
        exchange.head_complete = true;
        exchange.status = status;
        exchange.discard_body = is_followed_redirect(status) && exchange.has_location;
        // A body announced above the limit fails before any of it is read.
        // (CURLOPT_MAXFILESIZE_LARGE would stop at the Content-Length line,
        // before the status and a redirect's Location are known.)
        if (!exchange.discard_body && announces_too_large_body(exchange)) return 0;
      }
      return length;
    }
    constexpr std::string_view kLocation = "location:";
    if (!exchange.has_location && line.size() >= kLocation.size() &&
        equals_ignoring_case(line.substr(0, kLocation.size()), kLocation)) {
      exchange.location.assign(trim_blanks(without_line_end(line.substr(kLocation.size()))));
      exchange.has_location = true;
    }
    return length;
  } catch (...) {
    return 0;  // out of memory: libcurl ends the transfer
  }
}

bool HttpSession::announces_too_large_body(const Exchange& exchange) {
  if (exchange.max_body_bytes == 0) return false;
  curl_off_t announced = -1;
  curl_easy_getinfo(exchange.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  return announced > 0 && static_cast<std::uint64_t>(announced) > exchange.max_body_bytes;
}

std::size_t HttpSession::on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  if (exchange.discard_body || exchange.body == nullptr) return length;
  // Beyond the limit the transfer stops, so an endless body cannot grow
  // the process without bound; the response's body fails.
  if (exchange.max_body_bytes != 0 && length > exchange.max_body_bytes - exchange.body->size()) {
    return 0;
  }
  try {
    if (!exchange.body_reserved) {
      exchange.body_reserved = true;
      curl_off_t expected = -1;
      curl_easy_getinfo(exchange.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      if (expected > 0) {
        exchange.body->reserve(static_cast<std::size_t>(std::min(expected, kLargestReservation)));
      }
    }
    exchange.body->append(data, length);
    return length;
  } catch (...) {
    return 0;  // out of memory: the body fails
  }
}

int HttpSession::on_debug(CURL* /*curl*/, curl_infotype /*type*/, char* /*data*/,
                          std::size_t /*size*/, void* /*user*/) {
  return 0;
}

}  // namespace valmora::web_client
