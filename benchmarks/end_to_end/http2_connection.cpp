#include "http2_connection.hpp"

#include <fcntl.h>
#include <nghttp2/nghttp2.h>
#include <poll.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace valmora::end_to_end {

namespace {

using Clock = std::chrono::steady_clock;

// nghttp2's output is taken while less than this waits for the socket, so
// that a large body is not laid out whole in memory before it can leave.
constexpr std::size_t kOutgoingHighWater = std::size_t{256} * 1024;

struct Stream {
  std::string path;
  const CannedAnswer* answer = nullptr;  // set when the answer is due
  CannedAnswer fresh;                    // /cpu's answer, made then
  std::size_t body_sent = 0;
};

struct Http2Connection {
  int fd = -1;
  SSL* tls = nullptr;
  const AnswerTable* answers = nullptr;
  nghttp2_session* session = nullptr;
  std::map<std::int32_t, Stream> streams;  // node-based: a Stream stays put while it lives
  std::multimap<Clock::time_point, std::int32_t> due;  // streams whose answer waits
  std::string outgoing;                                // produced by nghttp2
  std::size_t outgoing_sent = 0;                       // of which TLS has taken this much
  bool want_to_write = false;                          // TLS waits for the socket to take more
};

Http2Connection& connection_of(void* user_data) {
  return *static_cast<Http2Connection*>(user_data);
}

std::string_view text_of(const std::uint8_t* bytes, std::size_t length) {
  return {reinterpret_cast<const char*>(bytes), length};
}

int on_begin_headers(nghttp2_session* /*session*/, const nghttp2_frame* frame, void* user_data) {
  if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
    connection_of(user_data).streams.try_emplace(frame->hd.stream_id);
  }
  return 0;
}

int on_header(nghttp2_session* /*session*/, const nghttp2_frame* frame, const std::uint8_t* name,
              std::size_t name_length, const std::uint8_t* value, std::size_t value_length,
              std::uint8_t /*flags*/, void* user_data) {
  Http2Connection& connection = connection_of(user_data);
  const auto stream = connection.streams.find(frame->hd.stream_id);
  if (stream != connection.streams.end() && text_of(name, name_length) == ":path") {
    const std::string_view target = text_of(value, value_length);
    stream->second.path = target.substr(0, target.find('?'));
  }
  return 0;
}

// A request is whole once the client ends its side of the stream; its answer
// is due one delay later.
int on_frame_received(nghttp2_session* /*session*/, const nghttp2_frame* frame, void* user_data) {
  Http2Connection& connection = connection_of(user_data);
  const bool request_ends = (frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
                            (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
  const auto stream = connection.streams.find(frame->hd.stream_id);
  if (request_ends && stream != connection.streams.end()) {
    connection.due.emplace(Clock::now() + delay_of(*connection.answers, stream->second.path),
                           frame->hd.stream_id);
  }
  return 0;
}

int on_stream_closed(nghttp2_session* /*session*/, std::int32_t stream_id,
                     std::uint32_t /*error_code*/, void* user_data) {
  connection_of(user_data).streams.erase(stream_id);
  return 0;
}

ssize_t read_body(nghttp2_session* /*session*/, std::int32_t /*stream_id*/, std::uint8_t* buffer,
                  std::size_t length, std::uint32_t* data_flags, nghttp2_data_source* source,
                  void* /*user_data*/) {
  Stream& stream = *static_cast<Stream*>(source->ptr);
  const std::string_view rest = stream.answer->body().substr(stream.body_sent);
  const std::size_t taken = std::min(length, rest.size());
  std::memcpy(buffer, rest.data(), taken);
  stream.body_sent += taken;
  if (stream.body_sent == stream.answer->body().size()) *data_flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(taken);
}

nghttp2_nv header(std::string_view name, std::string_view value) {
  // nghttp2 copies names and values when the response is submitted.
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
          value.size(), NGHTTP2_NV_FLAG_NONE};
}

bool answer_stream(Http2Connection& connection, std::int32_t stream_id) {
  const auto found = connection.streams.find(stream_id);
  if (found == connection.streams.end()) return true;  // reset by the client meanwhile
  Stream& stream = found->second;
  stream.answer = &answer_to(*connection.answers, stream.path, stream.fresh);
  const std::string status = std::to_string(stream.answer->status);
  const std::string length = std::to_string(stream.answer->body().size());
  const nghttp2_nv headers[] = {header(":status", status),
                                header("content-type", "application/json"),
                                header("content-length", length)};
  nghttp2_data_provider body{};
  body.source.ptr = &stream;
  body.read_callback = read_body;
  return nghttp2_submit_response(connection.session, stream_id, headers, std::size(headers),
                                 &body) == 0;
}

// Submits every answer whose time has come.
bool answer_due_streams(Http2Connection& connection) {
  const Clock::time_point now = Clock::now();
  while (!connection.due.empty() && connection.due.begin()->first <= now) {
    if (!answer_stream(connection, connection.due.begin()->second)) return false;
    connection.due.erase(connection.due.begin());
  }
  return true;
}

// Feeds what TLS has decrypted to nghttp2 until the socket has no more; false
// when the peer is gone or broke the protocol.
bool receive(Http2Connection& connection) {
  std::uint8_t buffer[16384];
  for (;;) {
    const int got = SSL_read(connection.tls, buffer, sizeof buffer);
    if (got <= 0) {
      const int error = SSL_get_error(connection.tls, got);
      return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    }
    if (nghttp2_session_mem_recv(connection.session, buffer, static_cast<std::size_t>(got)) < 0) {
      return false;
    }
  }
}

// Hands what nghttp2 has to send to TLS until either has no more or the
// socket takes no more now (then `want_to_write` asks the poll to wait for it).
bool send(Http2Connection& connection) {
  std::string& outgoing = connection.outgoing;
  for (;;) {
    outgoing.erase(0, connection.outgoing_sent);
    connection.outgoing_sent = 0;
    while (outgoing.size() < kOutgoingHighWater) {
      const std::uint8_t* data = nullptr;
      const ssize_t produced = nghttp2_session_mem_send(connection.session, &data);
      if (produced < 0) return false;
      if (produced == 0) break;
      outgoing.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(produced));
    }
    connection.want_to_write = false;
    if (outgoing.empty()) return true;
    while (connection.outgoing_sent < outgoing.size()) {
      const std::size_t left = outgoing.size() - connection.outgoing_sent;
      const int written = SSL_write(connection.tls, outgoing.data() + connection.outgoing_sent,
                                    static_cast<int>(std::min<std::size_t>(left, INT_MAX)));
      if (written <= 0) {
        const int error = SSL_get_error(connection.tls, written);
        connection.want_to_write = error == SSL_ERROR_WANT_WRITE;
        return error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ;
      }
      connection.outgoing_sent += static_cast<std::size_t>(written);
    }
  }
}

// Milliseconds until the earliest answer is due (rounded up, so that the
// poll does not wake just before it), or -1 when none waits.
int poll_timeout(const Http2Connection& connection) {
  if (connection.due.empty()) return -1;
  const auto wait = connection.due.begin()->first - Clock::now();
  if (wait <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

nghttp2_session* new_session(Http2Connection& connection) {
  nghttp2_session_callbacks* callbacks = nullptr;
  if (nghttp2_session_callbacks_new(&callbacks) != 0) return nullptr;
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, on_begin_headers);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, on_header);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, on_frame_received);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, on_stream_closed);
  nghttp2_session* session = nullptr;
  const int failed = nghttp2_session_server_new(&session, callbacks, &connection);
  nghttp2_session_callbacks_del(callbacks);
  if (failed != 0) return nullptr;
  // Far more streams at once than any client here opens.
  const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, 4096}};
  if (nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, std::size(settings)) != 0) {
    nghttp2_session_del(session);
    return nullptr;
  }
  return session;
}

void run(Http2Connection& connection) {
  // TLS may take part of a record now and the rest later.
  SSL_set_mode(connection.tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  (void)fcntl(connection.fd, F_SETFL, fcntl(connection.fd, F_GETFL) | O_NONBLOCK);
  for (;;) {
    if (!receive(connection) || !answer_due_streams(connection) || !send(connection)) return;
    if (nghttp2_session_want_read(connection.session) == 0 &&
        nghttp2_session_want_write(connection.session) == 0 &&
        connection.outgoing_sent == connection.outgoing.size()) {
      return;
    }
    pollfd socket{connection.fd, POLLIN, 0};
    if (connection.want_to_write) socket.events |= POLLOUT;
    if (poll(&socket, 1, poll_timeout(connection)) < 0 && errno != EINTR) return;
    if ((socket.revents & (POLLERR | POLLNVAL)) != 0) return;
  }
}

}  // namespace

void serve_http2(int fd, SSL* tls, const AnswerTable& answers) {
  Http2Connection connection;
  connection.fd = fd;
  connection.tls = tls;
  connection.answers = &answers;
  connection.session = new_session(connection);
  if (connection.session != nullptr) {
    run(connection);
    nghttp2_session_del(connection.session);
  }
}

}  // namespace valmora::end_to_end
