/*
 * Turns a status and a JSON body into HTTP/2 frames and pushes what nghttp2 has queued into a
 * connection. Submitting sends nothing by itself: it hands nghttp2 the headers and a callback for
 * the body. The bytes come out when a later flush asks the session for output, and that is also
 * when the body is read.
 */
#include "servers/http2_answers.hpp"

#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace valmora::test_support {

namespace {

ssize_t read_body(nghttp2_session* /*session*/, std::int32_t /*stream_id*/, std::uint8_t* buffer,
                  std::size_t length, std::uint32_t* data_flags, nghttp2_data_source* source,
                  void* /*user_data*/) {
  // Each call copies from the start of the body and marks the end of the data, so the whole body
  // has to fit in `length`.
  const auto& body = *static_cast<const std::string*>(source->ptr);
  const std::size_t taken = std::min(length, body.size());
  std::copy_n(body.data(), taken, buffer);
  *data_flags |= NGHTTP2_DATA_FLAG_EOF;
  return static_cast<ssize_t>(taken);
}

nghttp2_nv header(std::string_view name, std::string_view value) {
  // nghttp2 copies names and values when the response is submitted.
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(),
          value.size(), NGHTTP2_NV_FLAG_NONE};
}

}  // namespace

bool submit_http2_answer(nghttp2_session* session, std::int32_t stream_id, int status,
                         const std::string& body) {
  const std::string status_text = std::to_string(status);
  const std::string length = std::to_string(body.size());
  const nghttp2_nv headers[] = {header(":status", status_text),
                                header("content-type", "application/json"),
                                header("content-length", length)};
  nghttp2_data_provider provider{};
  // nghttp2 keeps this pointer, not a copy of the body. The cast only suits its non-const field,
  // as read_body just reads.
  provider.source.ptr = const_cast<std::string*>(&body);
  provider.read_callback = read_body;
  return nghttp2_submit_response(session, stream_id, headers, std::size(headers), &provider) == 0;
}

bool flush_http2(nghttp2_session* session, LoopbackConnection& socket) {
  for (;;) {
    const std::uint8_t* data = nullptr;
    const ssize_t produced = nghttp2_session_mem_send(session, &data);
    if (produced < 0) return false;
    if (produced == 0) return true;
    // The bytes at `data` belong to the session and last only until the next
    // nghttp2_session_mem_send, so they go out before the loop asks again.
    if (!socket.send({reinterpret_cast<const char*>(data), static_cast<std::size_t>(produced)})) {
      return false;
    }
  }
}

}  // namespace valmora::test_support
