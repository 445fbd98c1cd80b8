#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
#include "valmora/web_client/exchange_report.hpp"
#include "valmora/web_client/http_error.hpp"
#include "valmora/web_client/http_response.hpp"
#include "valmora/web_client/web_client_error.hpp"

namespace valmora::web_client {

struct WebClientConfig;
struct WebClientInspection;
class HttpSession;

// What a GET ends with: the response, or why there was none.
using GetOutcome = Result<HttpResponse, HttpError>;
// Where a started GET's outcome goes. It is called once, from `start_get`
// itself or from a later `drive`, and must not call back into the client.
using GetDone = std::function<void(GetOutcome&&)>;
// Takes the body of a response whose status is not an error (below 400 or
// above 599) piece by piece as it arrives, instead of it being gathered in
// `HttpResponse::body`, which then stays empty. It may throw
// std::bad_alloc, which fails the body.
using BodyPieces = std::function<void(std::string_view)>;

// A started GET, as `start_get` names it, for cancelling it or asking how far
// it has come; kNoGet for one that ended in `start_get` itself. A GET's id
// is never given to another.
using GetId = std::uint64_t;
inline constexpr GetId kNoGet = 0;

// How far a started GET has come.
struct GetProgress {
  bool sent = false;             // its request has gone to the connection
  std::uint64_t body_bytes = 0;  // of the response's body so far, decoded
  // The body's announced length, once the head has come, when it has one
  // and is not content-coded (a coded body's length says nothing of the
  // decoded bytes).
  std::optional<std::uint64_t> body_length;
};

// The longest a `drive` waits for the network unless asked for less, so that
// a caller waiting on more than the network gets a turn now and then.
inline constexpr std::chrono::milliseconds kLongestDriveWait{1000};

// The built web client: the base URL and a shared handle to one HTTP client.
// Copies are cheap and share the client, its connections, TLS sessions and
// trust store. Immutable after `WebClientConfig::build`; calls through
// copies on several threads are serialised.
class WebClient {
 public:
  const url::Url& base_url() const noexcept { return base_url_; }

  // Resolves an endpoint path against the base URL the way a browser resolves
  // a link; InvalidPath when that fails. No side effects.
  Result<url::Url, WebClientError> resolve_url(std::string_view path) const;

  // One GET of `url` with the default headers only, following redirects.
  // A response whose body failed is still a response (see `body_failed`).
  // Starts the GET and drives the client until it ends.
  GetOutcome get(const url::Url& url, BodyPieces body_pieces = {}) const;

  // Starts one GET of `url` beside any others in flight: they share the
  // client's connections (streams of one HTTP/2 connection, or one HTTP/1.1
  // connection each). `done` gets the outcome, at once when the GET cannot
  // be sent (the id is then kNoGet), else from a later `drive`.
  GetId start_get(url::Url url, GetDone done, BodyPieces body_pieces = {}) const;

  // Stops a started GET where it is: it leaves the client, its `done` is
  // never called, and its connection is closed, so that the remote sees it
  // go. A stream of an HTTP/2 connection that other GETs use is reset
  // instead, and the connection stays; libcurl sends the reset with the
  // connection's next frames. Nothing happens for a GET that has ended.
  void cancel_get(GetId get) const;

  // How far a started GET has come; nothing once it has ended.
  std::optional<GetProgress> get_progress(GetId get) const;

  // Moves every started GET along: waits until one of them can progress,
  // `wake_fd` (when not -1) is readable, or `longest_wait` has passed, then
  // hands each finished GET's outcome to its `done`.
  void drive(int wake_fd, std::chrono::milliseconds longest_wait = kLongestDriveWait) const;

  // The settings in effect, for a person checking them.
  WebClientSettingsReport settings_report() const;

  // From now on every GET of this client and its copies goes on a
  // connection of its own, with a TLS handshake and a name lookup of its
  // own, and hands `observer` the report of its exchange as it ends (before
  // its outcome is handed on). For checking a configuration, not for
  // serving.
  void inspect_exchanges(ExchangeObserver observer) const;

 private:
  friend struct WebClientConfig;
  friend struct WebClientInspection;  // for tests
  WebClient(url::Url base_url, std::shared_ptr<HttpSession> session)
      : base_url_(std::move(base_url)), session_(std::move(session)) {}

  url::Url base_url_;
  std::shared_ptr<HttpSession> session_;
};

}  // namespace valmora::web_client
