/*
 * Holds the answer to each request until its route's condition is met, and counts what was held or
 * given up meanwhile. Over HTTP/1.1 a connection's thread holds one request at a time; over HTTP/2
 * it runs a loop that holds many streams and feeds an nghttp2 session. Both paths pair
 * begin_hold() with end_hold() and ask released() whether to answer. The routes and counters sit
 * under one mutex; tests waiting for a count sleep on the condition variable, while connection
 * threads poll in short steps so that they also notice a peer that leaves.
 */
#include "servers/holding_server.hpp"

#include <nghttp2/nghttp2.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "pki/test_pki.hpp"
#include "servers/http1_messages.hpp"
#include "servers/http2_answers.hpp"

namespace valmora::test_support {

namespace {

// An HTTP/2 connection looks for bytes in short steps, and between them
// answers the streams whose hold has ended.
constexpr int kHttp2StepMs = 10;

// An HTTP/1.1 connection watches for its peer's close in steps this long
// while it holds an answer.
constexpr std::chrono::milliseconds kHttp1WatchStep{10};

std::unique_ptr<ServerTls> tls_for(HoldingProtocol protocol) {
  const TestPki& pki = test_pki();
  switch (protocol) {
    case HoldingProtocol::Http1:
      return nullptr;
    case HoldingProtocol::Https1ByAlpn:
      return std::make_unique<ServerTls>(pki.server_cert, pki.server_key,
                                         std::vector<std::string>{"http/1.1"});
    case HoldingProtocol::Https1WithoutAlpn:
      return std::make_unique<ServerTls>(pki.server_cert, pki.server_key);
    case HoldingProtocol::Https2:
      return std::make_unique<ServerTls>(pki.server_cert, pki.server_key,
                                         std::vector<std::string>{"h2"});
  }
  return nullptr;
}

// The streams of one HTTP/2 connection, as its callbacks see them.
struct Http2Streams {
  std::map<std::int32_t, std::string> paths;   // each stream's :path without its query
  std::deque<std::int32_t> arrived;            // whole requests not yet held
  std::set<std::int32_t> closed;               // answered, or reset by the peer
  std::map<std::int32_t, std::string> bodies;  // answers not yet sent whole
};

// Runs once per header field; only the request's path is kept, as sent and without
// percent-decoding. "/a?x=1" is stored as "/a", and a target without "?" is stored whole.
int on_header(nghttp2_session* /*session*/, const nghttp2_frame* frame, const std::uint8_t* name,
              std::size_t name_length, const std::uint8_t* value, std::size_t value_length,
              std::uint8_t /*flags*/, void* user_data) {
  const std::string_view header_name(reinterpret_cast<const char*>(name), name_length);
  if (frame->hd.type != NGHTTP2_HEADERS || header_name != ":path") return 0;
  const std::string_view target(reinterpret_cast<const char*>(value), value_length);
  static_cast<Http2Streams*>(user_data)->paths[frame->hd.stream_id] =
      std::string(target.substr(0, target.find('?')));
  return 0;
}

// nghttp2 reports the frame after its header fields, so the stream's path is already stored when
// its id is queued. Only a request that ends with its HEADERS frame is queued.
int on_frame_received(nghttp2_session* /*session*/, const nghttp2_frame* frame, void* user_data) {
  const bool request_ends = frame->hd.type == NGHTTP2_HEADERS &&
                            frame->headers.cat == NGHTTP2_HCAT_REQUEST &&
                            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  if (request_ends) static_cast<Http2Streams*>(user_data)->arrived.push_back(frame->hd.stream_id);
  return 0;
}

// Runs for answered and reset streams alike. serve_http2() can still tell them apart, because an
// answered stream has left its held list by then. The body is dropped only here, once nghttp2 has
// finished with the stream.
int on_stream_closed(nghttp2_session* /*session*/, std::int32_t stream_id,
                     std::uint32_t /*error_code*/, void* user_data) {
  auto& streams = *static_cast<Http2Streams*>(user_data);
  streams.closed.insert(stream_id);
  streams.bodies.erase(stream_id);
  return 0;
}

// A server session whose callbacks fill `streams`; null when none could be
// made.
nghttp2_session* new_session(Http2Streams& streams) {
  nghttp2_session_callbacks* callbacks = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return nullptr;
  nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_received);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_closed);
  nghttp2_session* session = nullptr;
  if (nghttp2_session_server_new(&session, callbacks, &streams) != 0) session = nullptr;
  // The session keeps its own copy of the callbacks, so this object can go whether or not the
  // session was made. The session does keep the pointer to `streams`, which must outlive it.
  nghttp2_session_callbacks_del(callbacks);
  return session;
}

// Whether bytes wait on the connection, looking for one step.
bool readable(const LoopbackConnection& socket) {
  // Bytes that TLS has already taken off the socket are invisible to poll(), so they are looked
  // for first; otherwise a request could sit unread until more traffic came.
  if (socket.tls() != nullptr && tls_has_pending(socket.tls())) return true;
  pollfd entry{socket.fd(), POLLIN, 0};
  return poll(&entry, 1, kHttp2StepMs) > 0;
}

}  // namespace

HoldingServer::HoldingServer(HoldingProtocol protocol)
    : protocol_(protocol),
      tls_(tls_for(protocol)),
      server_(
          [this](LoopbackConnection& connection) {
            if (protocol_ == HoldingProtocol::Https2) {
              serve_http2(connection);
            } else {
              serve_http1(connection);
            }
          },
          LoopbackOptions{.tls = tls_.get()}) {}

HoldingServer::~HoldingServer() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // With this set, released() is true for every hold, so handler threads stop holding before the
    // server is stopped.
    closing_ = true;
  }
  changed_.notify_all();
  server_.stop();
}

bool HoldingServer::ok() const { return server_.ok() && (tls_ == nullptr || tls_->ok()); }

std::string HoldingServer::base_uri() const { return url("/"); }

std::string HoldingServer::url(std::string_view path) const {
  std::string out = tls_ != nullptr ? "https://127.0.0.1:" : "http://127.0.0.1:";
  out += std::to_string(server_.port());
  out += path;
  return out;
}

void HoldingServer::answer_at(std::string path, std::string body, Hold hold, std::string headers) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A later call for the same path replaces the route. Requests already held keep the copy that
  // begin_hold() gave them.
  routes_.insert_or_assign(std::move(path), Route{200, std::move(body), hold, std::move(headers)});
}

std::size_t HoldingServer::most_held_at_once() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return most_held_;
}

// Counts the request and copies its route in one locked step. An unknown path keeps the default
// route, a 404 whose empty hold is released at once, though it still counts as held for that
// moment. The notification wakes wait_for_held(); held requests see the new count at their next
// poll.
HoldingServer::Route HoldingServer::begin_hold(std::string_view path) {
  Route route;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    most_held_ = std::max(most_held_, ++held_);
    const auto found = routes_.find(path);
    if (found != routes_.end()) route = found->second;
  }
  // The count may have let held requests go.
  changed_.notify_all();
  return route;
}

// Nothing is notified, because no waiter's condition can become true when this count falls.
void HoldingServer::end_hold() {
  const std::lock_guard<std::mutex> lock(mutex_);
  --held_;
}

void HoldingServer::let_go() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++let_goes_;
  }
  changed_.notify_all();
}

std::size_t HoldingServer::abandoned() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return abandoned_;
}

bool HoldingServer::wait_for_held(std::size_t count, std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, patience, [&] { return most_held_ >= count; });
}

bool HoldingServer::wait_for_abandoned(std::size_t count, std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, patience, [&] { return abandoned_ >= count; });
}

void HoldingServer::note_abandoned(std::size_t requests) {
  if (requests == 0) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    abandoned_ += requests;
  }
  changed_.notify_all();
}

// Any one condition suffices. A hold for 3 at once or 500 ms ends when the third request arrives
// or the time runs out. It tests the highest count so far, not the current one: the first request
// to leave would otherwise lower the count and strand the other two. let_goes_ also only grows, so
// one let_go() frees all requests held for it, later ones included. A hold with let_goes set
// ignores time.
bool HoldingServer::released(const Hold& hold, Clock::time_point since) const {
  return closing_ || (hold.at_once > 0 && most_held_ >= hold.at_once) ||
         (hold.let_goes > 0 && let_goes_ >= hold.let_goes) ||
         (hold.let_goes == 0 && Clock::now() >= since + hold.at_most);
}

bool HoldingServer::released_now(const Hold& hold, Clock::time_point since) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return released(hold, since);
}

bool HoldingServer::wait_for_release(LoopbackConnection& connection, const Hold& hold,
                                     Clock::time_point since) {
  // Release is tested before the connection, so a request that is already due counts as released
  // even if its peer has just closed.
  while (!released_now(hold, since)) {
    if (connection.wait_for_close(kHttp1WatchStep)) return false;
  }
  return true;
}

bool HoldingServer::wait_for_let_goes(LoopbackConnection& connection, std::size_t count) {
  const auto reached = [&] {
    const std::lock_guard<std::mutex> lock(mutex_);
    return closing_ || let_goes_ >= count;
  };
  while (!reached()) {
    if (connection.wait_for_close(kHttp1WatchStep)) return false;
  }
  return true;
}

bool HoldingServer::send_http1_answer(LoopbackConnection& connection, const Route& route) {
  const std::string response = http_response(status_line(route.status), route.body,
                                             "Content-Type: application/json\r\n" + route.headers);
  const std::size_t pieces = std::max<std::size_t>(route.hold.pieces, 1);
  // The head announces the full length, and the last piece takes the remainder: 10 bytes in 3
  // pieces go as 3, 3 and 4. With fewer bytes than pieces the size is 0, so the whole body goes
  // with the last one.
  const std::size_t piece_size = route.body.size() / pieces;
  std::size_t sent = response.size() - route.body.size() + piece_size;
  if (pieces == 1) sent = response.size();
  if (!connection.send(std::string_view(response).substr(0, sent))) return false;
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    if (!wait_for_let_goes(connection, piece)) {
      note_abandoned(1);
      return false;
    }
    const std::size_t end = piece + 1 == pieces ? response.size() : sent + piece_size;
    if (!connection.send(std::string_view(response).substr(sent, end - sent))) return false;
    sent = end;
  }
  return true;
}

void HoldingServer::serve_http1(LoopbackConnection& connection) {
  while (const std::optional<std::string> head = connection.read_request_head()) {
    const std::optional<HttpRequest> request = parse_request_head(*head);
    if (!request) return;
    const Clock::time_point since = Clock::now();
    const Route route = begin_hold(request->path);
    const bool peer_stayed = wait_for_release(connection, route.hold, since);
    // The hold ends before the answer is sent. Otherwise a client that sends its next request on
    // getting this answer could have both counted as held at once.
    end_hold();
    if (!peer_stayed) {
      note_abandoned(1);
      return;
    }
    if (!send_http1_answer(connection, route)) return;
  }
}

void HoldingServer::serve_http2(LoopbackConnection& socket) {
  struct HeldStream {
    std::int32_t id;
    Route route;
    Clock::time_point since;
  };
  Http2Streams streams;
  nghttp2_session* session = new_session(streams);
  // The server's SETTINGS must be the first frame it sends. If the session could not be made, the
  // loop is skipped and the cleanup below still works, as nghttp2 accepts a null session there.
  bool open = session != nullptr &&
              nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, nullptr, 0) == 0 &&
              flush_http2(session, socket);
  std::vector<HeldStream> held;
  while (open) {
    for (const std::int32_t id : streams.arrived) {
      const Clock::time_point since = Clock::now();
      held.push_back({id, begin_hold(streams.paths[id]), since});
    }
    streams.arrived.clear();
    for (auto it = held.begin(); it != held.end();) {
      // A reset wins over a hold that has ended: the stream counts as abandoned and gets no
      // answer.
      const bool reset = streams.closed.contains(it->id);
      if (!reset && !released_now(it->route.hold, it->since)) {
        ++it;
        continue;
      }
      end_hold();
      if (reset) note_abandoned(1);
      if (!reset) {
        // The body moves to a map entry that stays in place until the stream closes, because the
        // held entry is erased below while the answer may still be partly unsent.
        const std::string& body = streams.bodies[it->id] = it->route.body;
        // A stream that the peer resets meanwhile just takes no answer.
        (void)submit_http2_answer(session, it->id, it->route.status, body);
      }
      it = held.erase(it);
    }
    // Submitting only queues frames; the flush writes them. The read below then runs the
    // callbacks, which fill `arrived` and `closed` for the next round.
    open = flush_http2(session, socket) && !socket.stopping();
    if (open && readable(socket)) {
      const std::optional<std::string> bytes = socket.receive();
      open = bytes &&
             nghttp2_session_mem_recv(session, reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                      bytes->size()) >= 0;
    }
  }
  // The held count spans all connections, so each stream left here must be taken off it.
  for (std::size_t i = 0; i < held.size(); ++i) end_hold();
  // Streams still held when the connection ends were given up, unless the
  // server itself is going.
  if (!socket.stopping()) note_abandoned(held.size());
  nghttp2_session_del(session);
}

}  // namespace valmora::test_support
