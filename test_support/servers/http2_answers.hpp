#pragma once

#include <cstdint>
#include <string>

#include "servers/loopback_server.hpp"

struct nghttp2_session;

// How the HTTP/2 test servers answer a stream and send what nghttp2 queued.
namespace valmora::test_support {

// Submits the answer on `stream_id`: `status` with `body` as JSON. The body
// is read only when its frame is sent, so it must live that long; bodies
// here are small enough for one frame.
bool submit_http2_answer(nghttp2_session* session, std::int32_t stream_id, int status,
                         const std::string& body);

// Sends everything nghttp2 has to send; false when the peer is gone.
bool flush_http2(nghttp2_session* session, LoopbackConnection& socket);

}  // namespace valmora::test_support
