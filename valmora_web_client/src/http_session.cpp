#include "http_session.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string_view>

#include "diagnostics.hpp"
#include "libcurl_exchange_info.hpp"
#include "reason_phrase.hpp"
#include "secret_redaction.hpp"
#include "valmora/base/ascii.hpp"
#include "valmora/base/error_status_answer.hpp"
#include "valmora/web_client/content_codings.hpp"

namespace valmora::web_client {

namespace {

// The longest time-out passed to libcurl; anything longer means no limit. It
// fits every integer type that libcurl keeps time-outs in.
constexpr std::uint64_t kLongestTimeoutMs = std::numeric_limits<int>::max();

constexpr unsigned kMaxRedirects = 10;

constexpr long kReceiveBufferSize = 512L * 1024L;

constexpr std::size_t kIdleConnectionsPerTransfer = 4;

// A body larger than this still arrives whole; it is just not reserved ahead.
constexpr curl_off_t kLargestReservation = curl_off_t{64} << 20;

bool global_init() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

// Headers that carry credentials, which a redirect to another origin must
// not receive.
bool carries_credentials(std::string_view name) {
  return ascii::equals_ignoring_case(name, "authorization") ||
         ascii::equals_ignoring_case(name, "cookie") ||
         ascii::equals_ignoring_case(name, "proxy-authorization");
}

bool is_requestable(const url::Url& url) {
  return (url.scheme() == "http" || url.scheme() == "https") && url.has_host() &&
         !url.host().empty();
}

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

// Whether GETs to `url` may become streams of one HTTP/2 connection, so that
// a GET is better off waiting for another's connection than opening its own.
// Only TLS negotiates HTTP/2 here, and it tells at the end of the handshake;
// a plain http origin would tell only with its first response, and every
// GET waiting for that would wait for another's answer.
bool may_multiplex(const url::Url& url) { return url.scheme() == "https"; }

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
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

void HttpSession::Transfer::start_hop() {
  error_text[0] = '\0';
  tls_connection.clear();
  cause.clear();
  await_response();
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
  connect_timeout_ms_ = static_cast<long>(
      std::min<std::uint64_t>(settings_.connect_timeout.count(), kLongestTimeoutMs));
  always_fails_ = settings_.timeout.count() == 0 || settings_.connect_timeout.count() == 0;
}

HttpSession::~HttpSession() {
  // GETs still in flight are dropped: their easy handles leave the multi
  // handle before either is cleaned up.
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& transfer : transfers_) {
    if (transfer->get.done) curl_multi_remove_handle(multi_.get(), transfer->curl.get());
  }
}

bool HttpSession::configure() {
  share_.reset(curl_share_init());
  multi_.reset(curl_multi_init());
  if (!share_ || !multi_) return false;
  // The calls are serialised, so the share needs no locks of its own. The
  // easy handles share TLS sessions, and names resolved, through it (its
  // name cache is cheaper to keep than the multi handle's own).
  for (const curl_lock_data data : {CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
    if (curl_share_setopt(share_.get(), CURLSHOPT_SHARE, data) != CURLSHE_OK) return false;
  }
  bool accept_encoding_given = false;
  for (const auto& [name, value] : settings_.headers) {
    const std::string line = header_line(name, value);
    if (!append_line(headers_, line)) return false;
    if (!carries_credentials(name) && !append_line(cross_origin_headers_, line)) return false;
    accept_encoding_given =
        accept_encoding_given || ascii::equals_ignoring_case(name, "accept-encoding");
  }
  if (!accept_encoding_given) {
    // libcurl decodes bodies only when it has been asked to send an
    // Accept-Encoding of its own; this line replaces that header with the
    // one configured, or removes it ("Name:" alone).
    const std::string line = settings_.accept_encoding
                                 ? header_line("Accept-Encoding", *settings_.accept_encoding)
                                 : std::string("Accept-Encoding:");
    if (!append_line(headers_, line) || !append_line(cross_origin_headers_, line)) return false;
  }
  // The first GET's handle is made now, so that a client that cannot make
  // one fails to build instead of failing every request.
  Transfer* const first = acquire_transfer();
  if (first == nullptr) return false;
  release_transfer(*first);
  return true;
}

HttpSession::Transfer* HttpSession::acquire_transfer() {
  if (!idle_.empty()) {
    Transfer* const transfer = idle_.back();
    idle_.pop_back();
    return transfer;
  }
  auto transfer = std::make_unique<Transfer>();
  if (!configure_transfer(*transfer)) return nullptr;
  transfers_.push_back(std::move(transfer));
  // libcurl keeps four idle connections per easy handle that is in the
  // multi handle at the moment: as a round of GETs ends, it would close
  // the connections the next round needs. Keep four per GET that has ever
  // run at once instead.
  (void)curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS,
                          static_cast<long>(kIdleConnectionsPerTransfer * transfers_.size()));
  return transfers_.back().get();
}

void HttpSession::release_transfer(Transfer& transfer) {
  transfer.get = CarriedGet{};
  transfer.response.body = std::string();  // a body left behind (cancelled, failed) is freed
  idle_.push_back(&transfer);
}

bool HttpSession::configure_transfer(Transfer& transfer) {
  transfer.curl.reset(curl_easy_init());
  if (!transfer.curl) return false;
  transfer.max_body_bytes = settings_.max_body_bytes;
  transfer.options.timeout_ms = total_timeout_ms_;
  transfer.options.headers = headers_.get();
  transfer.trace = settings_.trace;

  const TrustAnchors& trust = settings_.trust_anchors;
  const char* ca_file = trust.file.empty() ? nullptr : trust.file.c_str();
  // Debian's libcurl names a CA directory as well as the bundle, which turns
  // the CA store cache off: drop the directory unless SSL_CERT_DIR asks for one.
  const char* ca_directory = trust.directory.empty() ? nullptr : trust.directory.c_str();
  const char* proxy = settings_.proxy ? settings_.proxy->c_str() : "";

  CURL* const curl = transfer.curl.get();
  bool ok = true;
  const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(curl, CURLOPT_PRIVATE, &transfer));
  set(curl_easy_setopt(curl, CURLOPT_SHARE, share_.get()));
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
  // A file or a folder from the environment replaces the system store,
  // libcurl's built-in CA file included: with a folder alone the file is
  // cleared, so that a system without that file (no ca-certificates
  // package) still trusts the folder instead of refusing every TLS peer.
  if (ca_file != nullptr || ca_directory != nullptr) {
    set(curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file));
    set(curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, ca_file));
  }
  set(curl_easy_setopt(curl, CURLOPT_CAPATH, ca_directory));
  set(curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, ca_directory));
  set(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_timeout_ms_));
  set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms_));
  // An empty proxy switches libcurl's own reading of the environment off; an
  // empty exception list keeps it from reading NO_PROXY.
  set(curl_easy_setopt(curl, CURLOPT_PROXY, proxy));
  set(curl_easy_setopt(curl, CURLOPT_NOPROXY, ""));
  set(curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  // Every coding libcurl knows is decoded, whether or not it was asked for.
  set(curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""));
  if (headers_) set(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get()));
  // A large body arrives in a quarter of the reads and waits that 128 KiB
  // would take.
  set(curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize));
  set(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpSession::on_header));
  set(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer));
  set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpSession::on_body));
  set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer));
  if (settings_.verbose) {
    set(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.error_text.data()));
  }
  if (settings_.trace) {
    set(curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &HttpSession::on_debug));
    set(curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer));
    set(curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L));
  }
  return ok && (!observer_ || configure_inspection(transfer));
}

bool HttpSession::configure_inspection(Transfer& transfer) {
  CURL* const curl = transfer.curl.get();
  bool ok = true;
  const auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  // libcurl names the TLS version and cipher only in its verbose records.
  set(curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &HttpSession::on_debug));
  set(curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer));
  set(curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L));
  set(curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.error_text.data()));
  set(curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L));
  // Each GET's figures are its own: a full handshake (a resumed one shows
  // no certificate), a name lookup, and no connection left for the next.
  set(curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L));
  set(curl_easy_setopt(curl, CURLOPT_DNS_CACHE_TIMEOUT, 0L));
  set(curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L));
  return ok;
}

void HttpSession::inspect_exchanges(ExchangeObserver observer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
  for (const auto& transfer : transfers_) (void)configure_inspection(*transfer);
}

bool HttpSession::set_timeout(Transfer& transfer, long milliseconds) {
  if (milliseconds == transfer.options.timeout_ms) return true;
  if (curl_easy_setopt(transfer.curl.get(), CURLOPT_TIMEOUT_MS, milliseconds) != CURLE_OK) {
    return false;
  }
  transfer.options.timeout_ms = milliseconds;
  return true;
}

bool HttpSession::set_fresh_connect(Transfer& transfer, bool fresh) {
  if (fresh == transfer.options.fresh_connect) return true;
  if (curl_easy_setopt(transfer.curl.get(), CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L) != CURLE_OK) {
    return false;
  }
  transfer.options.fresh_connect = fresh;
  return true;
}

bool HttpSession::set_pipe_wait(Transfer& transfer, bool wait) {
  if (wait == transfer.options.pipe_wait) return true;
  if (curl_easy_setopt(transfer.curl.get(), CURLOPT_PIPEWAIT, wait ? 1L : 0L) != CURLE_OK) {
    return false;
  }
  transfer.options.pipe_wait = wait;
  return true;
}

bool HttpSession::set_headers(Transfer& transfer, curl_slist* headers) {
  if (headers == transfer.options.headers) return true;
  if (curl_easy_setopt(transfer.curl.get(), CURLOPT_HTTPHEADER, headers) != CURLE_OK) return false;
  transfer.options.headers = headers;
  return true;
}

bool HttpSession::set_content_decoding(Transfer& transfer, bool decode) {
  if (decode == transfer.options.content_decoding) return true;
  if (curl_easy_setopt(transfer.curl.get(), CURLOPT_HTTP_CONTENT_DECODING, decode ? 1L : 0L) !=
      CURLE_OK) {
    return false;
  }
  transfer.options.content_decoding = decode;
  return true;
}

bool HttpSession::set_environment_proxy(Transfer& transfer, const url::Url& url) const {
  const std::string& proxy = settings_.environment_proxies.proxy_for(url).proxy;
  if (proxy == transfer.options.proxy) return true;
  // libcurl copies the text, so a refusal leaves the previous proxy in force.
  if (curl_easy_setopt(transfer.curl.get(), CURLOPT_PROXY, proxy.c_str()) != CURLE_OK) {
    return false;
  }
  transfer.options.proxy = proxy;
  return true;
}

GetOutcome HttpSession::get(const url::Url& target, BodyPieces body_pieces) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::optional<GetOutcome> outcome;
  start_locked(
      target, [&outcome](GetOutcome&& ended) { outcome = std::move(ended); },
      std::move(body_pieces));
  while (!outcome) drive_locked(-1, kLongestDriveWait);
  return std::move(*outcome);
}

GetId HttpSession::start_get(url::Url target, GetDone done, BodyPieces body_pieces) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return start_locked(std::move(target), std::move(done), std::move(body_pieces));
}

void HttpSession::drive(int wake_fd, std::chrono::milliseconds longest_wait) {
  const std::lock_guard<std::mutex> lock(mutex_);
  drive_locked(wake_fd, longest_wait);
}

HttpSession::Transfer* HttpSession::running_transfer(GetId id) const {
  if (id == kNoGet) return nullptr;
  for (const auto& transfer : transfers_) {
    if (transfer->get.id == id) return transfer.get();
  }
  return nullptr;
}

void HttpSession::cancel_get(GetId get) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Transfer* const transfer = running_transfer(get);
  if (transfer == nullptr) return;
  // Taken out before its end, the handle's connection is closed, so that the
  // remote sees the GET go and no later GET finds the rest of its response
  // on it; an HTTP/2 connection that other GETs still use stays, with this
  // stream reset (libcurl queues the reset for the connection's next
  // frames). The option holds for this removal only.
  CURL* const curl = transfer->curl.get();
  (void)curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_multi_remove_handle(multi_.get(), curl);
  (void)curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, observer_ ? 1L : 0L);
  release_transfer(*transfer);
}

std::optional<GetProgress> HttpSession::get_progress(GetId get) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Transfer* const transfer = running_transfer(get);
  if (transfer == nullptr) return std::nullopt;
  const ResponseState& response = transfer->response;
  if (!transfer->get.sent) {
    // libcurl counts the bytes of a request once it is handed to the
    // connection; a response head means the same.
    long request_bytes = 0;
    transfer->get.sent =
        response.head_complete() || (curl_easy_getinfo(transfer->curl.get(), CURLINFO_REQUEST_SIZE,
                                                       &request_bytes) == CURLE_OK &&
                                     request_bytes > 0);
  }
  GetProgress progress{transfer->get.sent, response.body_bytes, std::nullopt};
  if (response.head_complete() && response.phase != ResponsePhase::DiscardingBody &&
      !response.content_coded) {
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer->curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced >= 0) progress.body_length = static_cast<std::uint64_t>(announced);
  }
  return progress;
}

GetId HttpSession::start_locked(url::Url target, GetDone done, BodyPieces body_pieces) {
  if (!is_requestable(target)) {
    fail_unsent(std::move(target), HttpError::Kind::Builder, "not an http or https URL with a host",
                done);
    return kNoGet;
  }
  if (always_fails_) {
    fail_unsent(std::move(target), HttpError::Kind::Request,
                "a time-out of 0 ms lets no request through", done);
    return kNoGet;
  }
  if (const std::optional<std::string> cause = unusable_proxy(target)) {
    fail_unsent(std::move(target), HttpError::Kind::Request, *cause, done);
    return kNoGet;
  }
  Transfer* const transfer = acquire_transfer();
  if (transfer == nullptr) {
    fail_unsent(std::move(target), HttpError::Kind::Request, "out of memory", done);
    return kNoGet;
  }
  transfer->get.target = std::move(target);
  transfer->get.started = std::chrono::steady_clock::now();
  if (!send_hop(*transfer, total_timeout_ms_)) {
    url::Url unsent = std::move(*transfer->get.target);
    release_transfer(*transfer);
    fail_unsent(std::move(unsent), HttpError::Kind::Request, "out of memory", done);
    return kNoGet;
  }
  transfer->get.id = ++last_get_id_;
  transfer->get.done = std::move(done);
  transfer->get.body_pieces = std::move(body_pieces);
  return transfer->get.id;
}

bool HttpSession::send_hop(Transfer& transfer, long timeout_ms, bool fresh_connection) {
  const url::Url& current = transfer.get.current_url();
  // libcurl refuses an option only when out of memory: the request is not sent.
  const bool prepared =
      set_timeout(transfer, timeout_ms) &&
      set_fresh_connect(transfer, fresh_connection || observer_ != nullptr) &&
      set_pipe_wait(transfer, may_multiplex(current)) && set_content_decoding(transfer, true) &&
      set_headers(transfer, same_origin(current, *transfer.get.target)
                                ? headers_.get()
                                : cross_origin_headers_.get()) &&
      (settings_.proxy || set_environment_proxy(transfer, current)) &&
      curl_easy_setopt(transfer.curl.get(), CURLOPT_URL, current.href().c_str()) == CURLE_OK;
  if (!prepared) return false;
  transfer.start_hop();
  return curl_multi_add_handle(multi_.get(), transfer.curl.get()) == CURLM_OK;
}

void HttpSession::drive_locked(int wake_fd, std::chrono::milliseconds longest_wait) {
  int running = 0;
  // A GET just started, or one whose data is already here, needs no wait.
  (void)curl_multi_perform(multi_.get(), &running);
  if (settle_finished() > 0) return;
  curl_waitfd wake{wake_fd, CURL_WAIT_POLLIN, 0};
  const unsigned extra = wake_fd >= 0 ? 1U : 0U;
  const auto wait_ms = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
      longest_wait.count(), 0, std::numeric_limits<int>::max()));
  (void)curl_multi_poll(multi_.get(), extra > 0 ? &wake : nullptr, extra, wait_ms, nullptr);
  (void)curl_multi_perform(multi_.get(), &running);
  settle_finished();
}

std::size_t HttpSession::settle_finished() {
  std::size_t ended = 0;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* const curl = message->easy_handle;
    const CURLcode code = message->data.result;
    void* user = nullptr;
    curl_easy_getinfo(curl, CURLINFO_PRIVATE, &user);
    auto& transfer = *static_cast<Transfer*>(user);
    curl_multi_remove_handle(multi_.get(), curl);
    std::optional<GetOutcome> outcome = settle_hop(transfer, code);
    if (!outcome) continue;
    if (observer_) {
      report_exchange(transfer, *outcome ? (*outcome)->url : outcome->error().url);
    }
    GetDone done = std::move(transfer.get.done);
    release_transfer(transfer);
    done(std::move(*outcome));
    ++ended;
  }
  return ended;
}

std::optional<long> HttpSession::remaining_timeout_ms(const Transfer& transfer) const {
  if (total_timeout_ms_ == 0) return 0L;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - transfer.get.started)
                           .count();
  if (elapsed >= total_timeout_ms_) return std::nullopt;
  return total_timeout_ms_ - static_cast<long>(elapsed);
}

bool HttpSession::failed_on_reused_connection(const Transfer& transfer, CURLcode code) {
  // A connection closed or reset while idle, while the GET was sent or after
  // it, and an HTTP/2 stream refused by REFUSED_STREAM once libcurl no longer
  // sends it again itself. A stream above the last stream id of a GOAWAY
  // ends as CURLE_HTTP2 with nothing received: libcurl finds the session
  // with nothing left to read before it sees the refusal. A stream the
  // GOAWAY names as processed ends otherwise (an unclean close, a partial
  // file). Anything else (a time-out, a TLS error) is no sign that the GET
  // was never seen.
  if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR && code != CURLE_GOT_NOTHING &&
      code != CURLE_HTTP2) {
    return false;
  }
  CURL* const curl = transfer.curl.get();
  long connects = 0;
  long header_bytes = 0;
  curl_off_t body_bytes = 0;
  const bool known = curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK &&
                     curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &header_bytes) == CURLE_OK &&
                     curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &body_bytes) == CURLE_OK;
  return known && connects == 0 && header_bytes == 0 && body_bytes == 0;
}

std::optional<GetOutcome> HttpSession::settle_hop(Transfer& transfer, CURLcode code) {
  ResponseState& response = transfer.response;
  if (!response.head_complete() && !transfer.get.resent &&
      failed_on_reused_connection(transfer, code)) {
    // A GET may be repeated: it goes once more, on a new connection, within
    // what is left of its time-out. libcurl does the same by itself, but
    // only five times in the life of an easy handle.
    transfer.get.resent = true;
    const std::optional<long> timeout_ms = remaining_timeout_ms(transfer);
    if (timeout_ms && send_hop(transfer, *timeout_ms, true)) return std::nullopt;
  }
  if (!response.head_complete()) {
    diagnose(transfer, libcurl_cause(transfer, code));
    const auto kind =
        code == CURLE_URL_MALFORMAT ? HttpError::Kind::Builder : HttpError::Kind::Request;
    return fail(HttpError{kind, transfer.get.current_url()});
  }
  if (response.phase == ResponsePhase::DiscardingBody) {  // a redirect that is followed
    if (transfer.get.redirects == kMaxRedirects) {
      diagnose(transfer, "more than 10 redirects in a row");
      return fail(HttpError{HttpError::Kind::Redirect, transfer.get.current_url()});
    }
    std::optional<url::Url> next = url::Url::parse(response.location, &transfer.get.current_url());
    if (!next || !is_requestable(*next)) {
      diagnose(transfer, "redirect to a location that is not an http or https URL with a host: " +
                             redact_password(response.location));
      return fail(HttpError{HttpError::Kind::Redirect, transfer.get.current_url()});
    }
    transfer.get.redirected = std::move(next);
    ++transfer.get.redirects;
    if (const std::optional<std::string> cause = unusable_proxy(transfer.get.current_url())) {
      diagnose(transfer, *cause);
      return fail(HttpError{HttpError::Kind::Request, transfer.get.current_url()});
    }
    // The time-out covers the whole chain of redirects.
    const std::optional<long> timeout_ms = remaining_timeout_ms(transfer);
    if (!timeout_ms) {
      diagnose(transfer, "the time-out ran out during the redirects");
      return fail(HttpError{HttpError::Kind::Request, transfer.get.current_url()});
    }
    if (!send_hop(transfer, *timeout_ms)) {
      diagnose(transfer, "out of memory");
      return fail(HttpError{HttpError::Kind::Request, transfer.get.current_url()});
    }
    return std::nullopt;
  }

  const auto status = static_cast<std::uint16_t>(std::clamp(response.status, 0L, 999L));
  std::string reason = display_reason_phrase(status, response.sent_reason);
  const bool body_failed = code != CURLE_OK && !response.error_body_cut;
  if (status >= 400 && status <= 599) {
    if (settings_.verbose) {
      write_diagnostic(
          error_status_line(transfer.get.current_url(), status, reason, response.body));
    }
    if (observer_) transfer.cause = error_status_text(status, reason, response.body);
  }
  if (body_failed) {
    diagnose(transfer, response.body_over_limit
                           ? "the body is larger than the limit of " +
                                 std::to_string(transfer.max_body_bytes) + " bytes"
                           : libcurl_cause(transfer, code));
  }
  url::Url url =
      std::move(transfer.get.redirected ? *transfer.get.redirected : *transfer.get.target);
  const char* sent_type = nullptr;
  (void)curl_easy_getinfo(transfer.curl.get(), CURLINFO_CONTENT_TYPE, &sent_type);
  std::string content_type = sent_type != nullptr ? std::string(sent_type) : std::string();
  return HttpResponse{status,      std::move(reason),      std::move(url), std::move(response.body),
                      body_failed, std::move(content_type)};
}

std::size_t HttpSession::on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  ResponseState& response = transfer.response;
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (response.head_complete()) return length;  // trailers
  try {
    if (response.phase == ResponsePhase::AwaitingStatusLine) {
      // A new response head (an informational one may come first).
      response.phase = ResponsePhase::ReadingHead;
      response.sent_reason.assign(reason_phrase_of_status_line(line));
      return length;
    }
    if (without_line_end(line).empty()) {
      long status = 0;
      curl_easy_getinfo(transfer.curl.get(), CURLINFO_RESPONSE_CODE, &status);
      if (status < 200) {
        // An interim head, or a proxy's answer to CONNECT (code 0 here):
        // the final head follows, and nothing this one told counts for it.
        transfer.await_response();
      } else {
        response.status = status;
        if (is_followed_redirect(status) && response.has_location) {
          response.phase = ResponsePhase::DiscardingBody;
        } else if (transfer.get.body_pieces && !(status >= 400 && status <= 599)) {
          response.phase = ResponsePhase::HandingOnBody;
        } else {
          response.phase = ResponsePhase::GatheringBody;
        }
        const bool body_wanted = response.phase != ResponsePhase::DiscardingBody;
        if (response.undecodable_coding && body_wanted) {
          // Passed on as it came, as without decoding, instead of failing.
          (void)set_content_decoding(transfer, false);
        }
        // A body announced above the limit fails before any of it is read.
        // (CURLOPT_MAXFILESIZE_LARGE would stop at the Content-Length line,
        // before the status and a redirect's Location are known.)
        if (body_wanted && announces_too_large_body(transfer)) {
          response.body_over_limit = true;
          return 0;
        }
      }
      return length;
    }
    note_content_coding(transfer, line);
    constexpr std::string_view kLocation = "location:";
    if (!response.has_location && line.size() >= kLocation.size() &&
        ascii::equals_ignoring_case(line.substr(0, kLocation.size()), kLocation)) {
      response.location.assign(ascii::trim_blanks(without_line_end(line.substr(kLocation.size()))));
      response.has_location = true;
    }
    return length;
  } catch (...) {
    return 0;  // out of memory: libcurl ends the transfer
  }
}

void HttpSession::note_content_coding(Transfer& transfer, std::string_view line) {
  constexpr std::string_view kContentEncoding = "content-encoding:";
  if (line.size() < kContentEncoding.size() ||
      !ascii::equals_ignoring_case(line.substr(0, kContentEncoding.size()), kContentEncoding)) {
    return;
  }
  const std::string_view codings =
      ascii::trim_blanks(without_line_end(line.substr(kContentEncoding.size())));
  if (!codings.empty()) transfer.response.content_coded = true;
  if (!are_decodable_codings(codings)) transfer.response.undecodable_coding = true;
}

bool HttpSession::announces_too_large_body(const Transfer& transfer) {
  if (transfer.max_body_bytes == 0) return false;
  // The limit holds for the decoded body, which the length does not tell.
  if (transfer.response.content_coded && !transfer.response.undecodable_coding) return false;
  curl_off_t announced = -1;
  curl_easy_getinfo(transfer.curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  return announced > 0 && static_cast<std::uint64_t>(announced) > transfer.max_body_bytes;
}

std::size_t HttpSession::on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  ResponseState& response = transfer.response;
  const std::size_t length = size * count;
  if (response.phase == ResponsePhase::DiscardingBody) return length;
  // Beyond the limit the transfer stops, so an endless body cannot grow
  // the process without bound; the response's body fails.
  if (transfer.max_body_bytes != 0 && length > transfer.max_body_bytes - response.body_bytes) {
    response.body_over_limit = true;
    return 0;
  }
  // Of an error status only the start is read, which is where its reason
  // is: the transfer ends there, and the response keeps what came.
  const bool error_status = response.status >= 400 && response.status <= 599;
  if (error_status && length > kMaxErrorBodyBytes - response.body.size()) {
    try {
      response.body.append(data, kMaxErrorBodyBytes - response.body.size());
    } catch (...) {
      return 0;  // out of memory: the body fails
    }
    response.body_bytes += length;
    response.error_body_cut = true;
    return 0;
  }
  response.body_bytes += length;
  try {
    if (response.phase == ResponsePhase::HandingOnBody) {
      transfer.get.body_pieces(std::string_view(data, length));
      return length;
    }
    if (!response.body_reserved) {
      response.body_reserved = true;
      curl_off_t expected = -1;
      curl_easy_getinfo(transfer.curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
      if (expected > 0) {
        const curl_off_t most =
            error_status ? static_cast<curl_off_t>(kMaxErrorBodyBytes) : kLargestReservation;
        response.body.reserve(static_cast<std::size_t>(std::min(expected, most)));
      }
    }
    response.body.append(data, length);
    return length;
  } catch (...) {
    return 0;  // out of memory: the body fails
  }
}

int HttpSession::on_debug(CURL* /*curl*/, curl_infotype type, char* data, std::size_t size,
                          void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view record(data, size);
  try {
    constexpr std::string_view kTlsConnection = "SSL connection using ";
    if (type == CURLINFO_TEXT && record.substr(0, kTlsConnection.size()) == kTlsConnection) {
      transfer.tls_connection.assign(without_line_end(record.substr(kTlsConnection.size())));
    }
    if (transfer.trace) write_diagnostic(trace_lines(type, record));
  } catch (...) {
    // Out of memory: the record is dropped, the exchange goes on.
  }
  return 0;
}

void HttpSession::diagnose(const url::Url& url, std::string_view cause) const {
  if (!settings_.verbose) return;
  try {
    write_diagnostic(failed_request_line(url, cause));
  } catch (...) {
    // Out of memory: the diagnostic is dropped, the answer is not.
  }
}

void HttpSession::diagnose(Transfer& transfer, std::string_view cause) const {
  if (observer_) transfer.cause.assign(cause);
  diagnose(transfer.get.current_url(), cause);
}

std::optional<std::string> HttpSession::unusable_proxy(const url::Url& url) const {
  if (settings_.proxy) return std::nullopt;
  const ProxyVariable& variable = settings_.environment_proxies.proxy_for(url);
  if (!variable.is_set() || variable.is_usable()) return std::nullopt;
  return unusable_proxy_cause(variable);
}

void HttpSession::fail_unsent(url::Url url, HttpError::Kind kind, std::string_view cause,
                              const GetDone& done) const {
  diagnose(url, cause);
  if (observer_) {
    ExchangeReport report;
    report.url = url.redacted();
    report.cause = cause;
    observer_(report);
  }
  done(fail(HttpError{kind, std::move(url)}));
}

void HttpSession::report_exchange(const Transfer& transfer, const url::Url& url) const {
  ExchangeReport report;
  report.url = url.redacted();
  report.redirects = transfer.get.redirects;
  read_libcurl_exchange_info(transfer.curl.get(), report);
  report.tls = transfer.tls_connection;
  report.body_bytes = transfer.response.body_bytes;
  report.cause = transfer.cause;
  observer_(report);
}

std::string HttpSession::libcurl_cause(const Transfer& transfer, CURLcode code) {
  // libcurl's own message names the detail ("Connection refused", the
  // certificate problem); its code's text stands in where it has none.
  if (transfer.error_text[0] != '\0') return transfer.error_text.data();
  return curl_easy_strerror(code);
}

}  // namespace valmora::web_client
