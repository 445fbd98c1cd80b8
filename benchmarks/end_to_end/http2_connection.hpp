#pragma once

#include <openssl/ssl.h>

#include "canned_answers.hpp"

// One HTTP/2 connection of the canned-body server, over TLS. Its streams are
// answered independently: each answer leaves when its own delay has passed,
// whatever the other streams wait for, from one thread that polls the socket
// with the earliest due time as its time-out.
namespace valmora::end_to_end {

// `tls` is the connection's TLS session after a handshake that chose "h2";
// the caller ends it and closes `fd` afterwards.
void serve_http2(int fd, SSL* tls, const AnswerTable& answers);

}  // namespace valmora::end_to_end
