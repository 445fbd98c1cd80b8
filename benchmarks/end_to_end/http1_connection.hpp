#pragma once

#include <openssl/ssl.h>

#include "canned_answers.hpp"

// One HTTP/1.1 connection of the canned-body server, kept alive until the
// peer goes. Requests on it are answered one after the other, each after the
// table's delay, so a waiting answer holds back only its own connection, and
// written at the table's link speed. A request that accepts gzip gets the
// compressed answer where the table has one.
namespace valmora::end_to_end {

// `tls` is the connection's TLS session after its handshake, or null for
// plain HTTP; the caller ends it and closes `fd` afterwards.
void serve_http1(int fd, SSL* tls, const AnswerTable& answers);

}  // namespace valmora::end_to_end
