#pragma once

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "environment_proxies.hpp"
#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
#include "valmora/web_client/exchange_report.hpp"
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
struct CurlMultiCleanup {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
struct CurlShareCleanup {
  void operator()(CURLSH* share) const noexcept { curl_share_cleanup(share); }
};
struct CurlHeaderListFree {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlShareHandle = std::unique_ptr<CURLSH, CurlShareCleanup>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlHeaderListFree>;

struct HttpSessionSettings {
  std::vector<std::pair<std::string, std::string>> headers;  // valid names and values
  std::optional<std::string> proxy;                          // in libcurl's form
  EnvironmentProxies environment_proxies;                    // used when `proxy` is absent
  TrustAnchors trust_anchors;
  Milliseconds timeout{0};
  Milliseconds connect_timeout{0};
  std::uint64_t max_body_bytes = 0;            // 0 is no limit
  std::optional<std::string> accept_encoding;  // nothing sends no Accept-Encoding
  bool verbose = false;  // a diagnostic on standard error for each failed request
  bool trace = false;    // and libcurl's records of every exchange
};

// The HTTP client that every copy of a web client shares: one libcurl multi
// handle, which keeps the connection pool, and the easy handles that carry
// the GETs, each reused for the next GET once its own has ended. TLS
// sessions are shared between the easy handles, the CA store is kept by the
// multi handle. A GET runs as a chain of hops (one per redirect) on one easy
// handle. Calls are serialised.
class HttpSession {
 public:
  // Nothing when libcurl cannot be set up.
  static std::shared_ptr<HttpSession> create(HttpSessionSettings settings);

  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;
  ~HttpSession();

  GetOutcome get(const url::Url& target, BodyPieces body_pieces);
  GetId start_get(url::Url target, GetDone done, BodyPieces body_pieces);
  void cancel_get(GetId get);
  std::optional<GetProgress> get_progress(GetId get);
  void drive(int wake_fd, std::chrono::milliseconds longest_wait);

  // From now on every GET goes on a connection of its own, with a TLS
  // handshake and a name lookup of its own, and its report goes to
  // `observer` as it ends.
  void inspect_exchanges(ExchangeObserver observer);

  bool verbose() const noexcept { return settings_.verbose; }
  const HttpSessionSettings& settings() const noexcept { return settings_; }

 private:
  // The options last set on an easy handle that change from one hop to the
  // next, so that only changes are set.
  struct HandleOptions {
    curl_slist* headers = nullptr;
    long timeout_ms = -1;
    std::string proxy;
    bool fresh_connect = false;
    bool pipe_wait = false;
    // Switched off for a hop whose coding is beyond libcurl.
    bool content_decoding = true;
  };

  // The GET that a transfer carries, from its start to its outcome, through
  // its redirects: its id, where it started, where its last redirect led,
  // and where its outcome goes. A transfer between GETs holds a default one.
  struct CarriedGet {
    GetId id = kNoGet;
    std::optional<url::Url> target;
    std::optional<url::Url> redirected;
    unsigned redirects = 0;
    bool resent = false;  // sent once more after its connection failed
    bool sent = false;    // a request of it has gone to a connection
    std::chrono::steady_clock::time_point started;
    GetDone done;
    BodyPieces body_pieces;  // where a body that is not an error's goes, if not to the response

    const url::Url& current_url() const { return redirected ? *redirected : *target; }
  };

  // Where a response of the current hop has got to.
  enum class ResponsePhase {
    AwaitingStatusLine,  // nothing of it yet, or an interim head has ended
    ReadingHead,         // the header lines of a head
    // A final (non-1xx) head has ended; its body goes to `body`, to the
    // GET's `body_pieces`, or nowhere (that of a redirect that will be
    // followed).
    GatheringBody,
    HandingOnBody,
    DiscardingBody,
  };

  // What the callbacks learn about one response of the current hop, from
  // before its status line to its end. A fresh value awaits the next
  // response: at the start of each hop, and after an interim head, whose
  // facts are none of the final one's.
  struct ResponseState {
    ResponsePhase phase = ResponsePhase::AwaitingStatusLine;
    long status = 0;  // of the final head
    std::string sent_reason;
    bool has_location = false;
    std::string location;
    // The Content-Encoding of the response: whether it names a coding, and
    // whether one of them is beyond libcurl, which then passes the body on
    // as it came (decoding switched off for this hop).
    bool content_coded = false;
    bool undecodable_coding = false;
    std::string body;              // unless handed on
    std::uint64_t body_bytes = 0;  // received so far, gathered or handed on
    bool body_reserved = false;
    bool body_over_limit = false;
    // An error status's body stopped at kMaxErrorBodyBytes: the transfer
    // ends there without failing.
    bool error_body_cut = false;

    // A final head has ended: what follows is body, then trailers.
    bool head_complete() const {
      return phase != ResponsePhase::AwaitingStatusLine && phase != ResponsePhase::ReadingHead;
    }
  };

  // One easy handle, the options last set on it, the GET it carries, and
  // what its callbacks learn about the response in flight.
  struct Transfer {
    CurlEasyHandle curl;
    HandleOptions options;
    CarriedGet get;
    ResponseState response;

    // What libcurl tells of the current hop beyond its response: its message
    // for a failure (when verbose or inspected), and for an inspected GET
    // its words for the TLS connection, and why the GET failed.
    std::array<char, CURL_ERROR_SIZE> error_text{};
    std::string tls_connection;
    std::string cause;

    // The settings that the callbacks read.
    std::uint64_t max_body_bytes = 0;  // 0 is no limit; the body never holds more
    bool trace = false;                // libcurl's records go to standard error

    // Readies the transfer for a new hop of its GET.
    void start_hop();
    // Forgets the response so far: the next header line is a status line.
    void await_response() { response = ResponseState{}; }
  };

  explicit HttpSession(HttpSessionSettings settings);
  bool configure();
  // An idle transfer, or a new one; nothing when libcurl cannot make one.
  Transfer* acquire_transfer();
  bool configure_transfer(Transfer& transfer);
  static bool configure_inspection(Transfer& transfer);
  void release_transfer(Transfer& transfer);

  GetId start_locked(url::Url target, GetDone done, BodyPieces body_pieces);
  void drive_locked(int wake_fd, std::chrono::milliseconds longest_wait);
  // The transfer that carries the GET `id`, or nullptr once it has ended.
  Transfer* running_transfer(GetId id) const;
  // Settles every hop that has ended; how many GETs ended.
  std::size_t settle_finished();
  // The outcome of the hop that ended with `code`, or nothing when a redirect
  // sent the next hop.
  std::optional<GetOutcome> settle_hop(Transfer& transfer, CURLcode code);
  // Sets the options of the transfer's current URL and hands it to the multi
  // handle, on a new connection when `fresh_connection`; false when libcurl
  // refused (out of memory).
  bool send_hop(Transfer& transfer, long timeout_ms, bool fresh_connection = false);
  // What is left of the GET's time-out, as libcurl takes it (0 is no limit);
  // nothing when it has run out.
  std::optional<long> remaining_timeout_ms(const Transfer& transfer) const;
  // Whether the hop that ended with `code` failed on a reused connection
  // before any byte of a response came, so that it may be sent again.
  static bool failed_on_reused_connection(const Transfer& transfer, CURLcode code);

  // Each is false when libcurl refused the option (out of memory).
  static bool set_timeout(Transfer& transfer, long milliseconds);
  static bool set_fresh_connect(Transfer& transfer, bool fresh);
  static bool set_pipe_wait(Transfer& transfer, bool wait);
  static bool set_headers(Transfer& transfer, curl_slist* headers);
  static bool set_content_decoding(Transfer& transfer, bool decode);
  bool set_environment_proxy(Transfer& transfer, const url::Url& url) const;

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
  // Notes what a Content-Encoding header line names.
  static void note_content_coding(Transfer& transfer, std::string_view line);
  // Whether the response head announces a Content-Length above the limit.
  static bool announces_too_large_body(const Transfer& transfer);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static int on_debug(CURL* curl, curl_infotype type, char* data, std::size_t size, void* user);

  // Tells why a GET of `url` failed on standard error, when verbose.
  void diagnose(const url::Url& url, std::string_view cause) const;
  // The same for the transfer's current URL, and keeps the cause for its
  // report when inspected.
  void diagnose(Transfer& transfer, std::string_view cause) const;
  // Why a GET of `url` cannot go through the proxy variable that serves it;
  // nothing when it can, or goes direct.
  std::optional<std::string> unusable_proxy(const url::Url& url) const;
  // Ends a GET that failed before a transfer carried it.
  void fail_unsent(url::Url url, HttpError::Kind kind, std::string_view cause,
                   const GetDone& done) const;
  // Hands the report of the GET of `url` that `transfer` carried to the
  // observer.
  void report_exchange(const Transfer& transfer, const url::Url& url) const;
  static std::string libcurl_cause(const Transfer& transfer, CURLcode code);

  HttpSessionSettings settings_;
  long total_timeout_ms_ = 0;    // as libcurl takes it: 0 is no limit
  long connect_timeout_ms_ = 0;  // as libcurl takes it
  bool always_fails_ = false;    // a zero time-out lets no request through

  std::mutex mutex_;
  // Declared in the order libcurl needs them gone in reverse: the easy
  // handles first, then the lists they point at, the multi handle and the
  // share.
  CurlShareHandle share_;
  CurlMultiHandle multi_;
  CurlHeaderList headers_;               // every default header
  CurlHeaderList cross_origin_headers_;  // without the credentials
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::vector<Transfer*> idle_;
  GetId last_get_id_ = kNoGet;
  ExchangeObserver observer_;  // set when every GET is inspected
};

}  // namespace valmora::web_client
