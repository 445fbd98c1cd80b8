/*
 * Plays a fixed script on each HTTP/2 connection: it answers a set number of requests, then ends
 * what follows in the configured way. Received bytes go into an nghttp2 session, whose frame
 * callback queues the ids of finished requests. The serving loop takes them off in order, submits
 * answers or endings, and flushes before it waits for more bytes. The place in the script is per
 * connection, while the two atomic counters add up over all connections and their threads.
 */
#include "servers/http2_script_server.hpp"

#include <nghttp2/nghttp2.h>

#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "pki/test_pki.hpp"
#include "servers/http2_answers.hpp"
#include "servers/loopback_server.hpp"

namespace valmora::test_support {

namespace {

// One connection: the streams whose requests are whole, in arrival order.
struct Connection {
  std::deque<std::int32_t> complete_requests;
};

// A request counts when its HEADERS frame carries END_STREAM, as a GET without a body does; one
// whose stream ends on a DATA frame is not queued.
int on_frame_received(nghttp2_session* /*session*/, const nghttp2_frame* frame, void* user_data) {
  const bool request_ends = frame->hd.type == NGHTTP2_HEADERS &&
                            frame->headers.cat == NGHTTP2_HCAT_REQUEST &&
                            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  if (request_ends) {
    static_cast<Connection*>(user_data)->complete_requests.push_back(frame->hd.stream_id);
  }
  return 0;
}

}  // namespace

// server_ accepts as soon as it is built, so everything serve() uses, tls_ included, is a member
// declared before it.
Http2ScriptServer::Http2ScriptServer(int answered, Http2Ending ending, std::string body)
    : answered_(answered),
      ending_(ending),
      body_(std::move(body)),
      tls_(test_pki().server_cert, test_pki().server_key, {"h2"}),
      server_([this](LoopbackConnection& connection) { serve(connection); },
              LoopbackOptions{.tls = &tls_}) {}

std::string Http2ScriptServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(server_.port()) + std::string(path);
}

void Http2ScriptServer::serve(LoopbackConnection& socket) {
  nghttp2_session* session = nullptr;
  nghttp2_session_callbacks* callbacks = nullptr;
  Connection connection;
  if (nghttp2_session_callbacks_new(&callbacks) == 0) {
    nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_received);
    if (nghttp2_session_server_new(&session, callbacks, &connection) != 0) session = nullptr;
    // The session has its own copy of the callbacks, so they can go before it is used.
    nghttp2_session_callbacks_del(callbacks);
  }
  bool open = session != nullptr &&
              nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, nullptr, 0) == 0 &&
              flush_http2(session, socket);
  int answered = 0;
  while (open) {
    const std::optional<std::string> bytes = socket.receive();
    if (!bytes ||
        nghttp2_session_mem_recv(session, reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                 bytes->size()) < 0) {
      break;
    }
    while (open && !connection.complete_requests.empty()) {
      const std::int32_t stream_id = connection.complete_requests.front();
      connection.complete_requests.pop_front();
      if (answered < answered_) {
        open = submit_http2_answer(session, stream_id, 200, body_);
        ++answered;
        ++answered_requests_;
        continue;
      }
      ++ended_requests_;
      switch (ending_) {
        // Client streams have odd ids, so with consecutive requests stream_id - 2 is the one
        // before: when stream 5 is ended, the GOAWAY names 3.
        case Http2Ending::GoawayBelowStream:
          (void)nghttp2_submit_goaway(session, NGHTTP2_FLAG_NONE, stream_id - 2, NGHTTP2_NO_ERROR,
                                      nullptr, 0);
          (void)flush_http2(session, socket);
          // The flush after the inner loop is skipped once `open` is false, which is why this case
          // flushes itself.
          open = false;
          break;
        case Http2Ending::GoawayAtStream:
          (void)nghttp2_submit_goaway(session, NGHTTP2_FLAG_NONE, stream_id, NGHTTP2_NO_ERROR,
                                      nullptr, 0);
          (void)flush_http2(session, socket);
          open = false;
          break;
        case Http2Ending::RefusedStream:
          // The connection goes on, and as `answered` stays at its limit, each later request on it
          // is refused too.
          open = nghttp2_submit_rst_stream(session, NGHTTP2_FLAG_NONE, stream_id,
                                           NGHTTP2_REFUSED_STREAM) == 0;
          break;
      }
    }
    open = open && flush_http2(session, socket);
  }
  nghttp2_session_del(session);
}

}  // namespace valmora::test_support
