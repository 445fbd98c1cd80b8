/*
 * Puts TLS on accepted sockets through OpenSSL. A ServerTls holds the certificate, key and ALPN
 * list that a server's sessions share; accept_tls makes a session from it and runs the handshake,
 * and the small functions after it read, write, end and free that session. The handshake runs
 * non-blocking and checks the stop flag, while reads and writes afterwards block. The socket stays
 * the caller's throughout, to be closed after the session is freed.
 */
#include "servers/loopback_tls.hpp"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>
#include <climits>

namespace valmora::test_support {

namespace {

// Polls in short steps, so that a stopping server is noticed quickly.
constexpr int kPollStepMs = 50;

int choose_protocol(SSL* /*tls*/, const unsigned char** chosen, unsigned char* chosen_length,
                    const unsigned char* offered, unsigned int offered_length, void* ours) {
  const auto& protocols = *static_cast<const std::string*>(ours);
  unsigned char* out = nullptr;
  if (SSL_select_next_proto(&out, chosen_length,
                            reinterpret_cast<const unsigned char*>(protocols.data()),
                            static_cast<unsigned int>(protocols.size()), offered,
                            offered_length) != OPENSSL_NPN_NEGOTIATED) {
    return SSL_TLSEXT_ERR_NOACK;
  }
  *chosen = out;
  return SSL_TLSEXT_ERR_OK;
}

bool set_blocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

}  // namespace

ServerTls::ServerTls(const std::string& cert_file, const std::string& key_file,
                     const std::vector<std::string>& protocols) {
  for (const std::string& protocol : protocols) {
    // {"h2", "http/1.1"} becomes 2, "h2", 8, "http/1.1": 12 bytes in all, with each length in one
    // byte.
    protocols_ += static_cast<char>(protocol.size());
    protocols_ += protocol;
  }
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) return;
  if (SSL_CTX_use_certificate_chain_file(context, cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    ERR_clear_error();
    SSL_CTX_free(context);
    return;
  }
  // OpenSSL keeps the address of protocols_, so the list must stay in place while the context is
  // in use.
  if (!protocols_.empty()) SSL_CTX_set_alpn_select_cb(context, choose_protocol, &protocols_);
  // Set last, so that ok() is true only when certificate and key were loaded and match.
  context_ = context;
}

ServerTls::~ServerTls() { SSL_CTX_free(context_); }

ssl_st* accept_tls(const ServerTls& tls, int fd, const std::atomic<bool>& stopping) {
  SSL* session = SSL_new(tls.context());
  if (session == nullptr) return nullptr;
  // Non-blocking while it lasts, so that a client that never finishes it
  // cannot hold up a stopping server.
  bool done = SSL_set_fd(session, fd) == 1 && set_blocking(fd, false);
  while (done && !stopping) {
    // SSL_get_error also looks at this thread's error queue, so an old entry could make a mere
    // wait look like a failure.
    ERR_clear_error();
    const int outcome = SSL_accept(session);
    if (outcome == 1) break;
    const int error = SSL_get_error(session, outcome);
    pollfd entry{fd, 0, 0};
    if (error == SSL_ERROR_WANT_READ) entry.events = POLLIN;
    if (error == SSL_ERROR_WANT_WRITE) entry.events = POLLOUT;
    // An outcome other than a wait for the socket leaves `events` at 0 and ends the handshake as
    // failed.
    done = entry.events != 0;
    if (done) (void)poll(&entry, 1, kPollStepMs);
  }
  if (done && !stopping && set_blocking(fd, true)) return session;
  ERR_clear_error();
  SSL_free(session);
  return nullptr;
}

// The view points into the session's memory, so it must not be used after free_tls.
std::string_view chosen_protocol(const ssl_st* tls) {
  const unsigned char* protocol = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(tls, &protocol, &length);
  if (protocol == nullptr) return {};
  return {reinterpret_cast<const char*>(protocol), length};
}

bool tls_has_pending(const ssl_st* tls) { return SSL_has_pending(tls) == 1; }

long tls_read(ssl_st* tls, char* buffer, std::size_t size) {
  ERR_clear_error();
  const int got = SSL_read(tls, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
  // An orderly end and an error both give -1, which read_step takes as the peer gone.
  return got > 0 ? got : -1;
}

bool tls_write(ssl_st* tls, std::string_view bytes) {
  while (!bytes.empty()) {
    ERR_clear_error();
    const int written = SSL_write(tls, bytes.data(),
                                  static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// One SSL_shutdown call sends the alert and does not wait for the peer's own.
void send_close_notify(ssl_st* tls) {
  ERR_clear_error();
  (void)SSL_shutdown(tls);
}

void free_tls(ssl_st* tls) {
  ERR_clear_error();
  SSL_free(tls);
}

}  // namespace valmora::test_support
