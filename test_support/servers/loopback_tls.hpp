#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ssl_ctx_st;  // OpenSSL's SSL_CTX
struct ssl_st;      // OpenSSL's SSL

// TLS for the connections of the loopback server core, over OpenSSL on the
// accepted socket.
namespace valmora::test_support {

// What a loopback server needs to speak TLS: its certificate chain and key
// (see pki/), and the protocols it may choose by ALPN, in its order of
// preference. With none it answers no ALPN, so its clients speak HTTP/1.1;
// a client that offers none of them gets no ALPN answer either.
class ServerTls {
 public:
  ServerTls(const std::string& cert_file, const std::string& key_file,
            const std::vector<std::string>& protocols = {});
  ~ServerTls();
  ServerTls(const ServerTls&) = delete;
  ServerTls& operator=(const ServerTls&) = delete;

  bool ok() const { return context_ != nullptr; }
  ssl_ctx_st* context() const { return context_; }

 private:
  std::string protocols_;  // ALPN's wire form: each name after its length byte
  ssl_ctx_st* context_ = nullptr;
};

// The server side of the handshake on the accepted socket `fd`, which is
// blocking again afterwards; null when it failed or the server stopped.
ssl_st* accept_tls(const ServerTls& tls, int fd, const std::atomic<bool>& stopping);

// The protocol that ALPN chose; empty when none was.
std::string_view chosen_protocol(const ssl_st* tls);

// Whether TLS holds bytes already read from the socket, which a poll of the
// socket does not show.
bool tls_has_pending(const ssl_st* tls);
// Reads decrypted bytes into `buffer` (blocking): how many, or -1 once the
// connection has ended.
long tls_read(ssl_st* tls, char* buffer, std::size_t size);
// Writes all of `bytes`; false once the connection has ended.
bool tls_write(ssl_st* tls, std::string_view bytes);
// Tells the peer that nothing more comes (close_notify).
void send_close_notify(ssl_st* tls);
// Frees the session; the socket stays open.
void free_tls(ssl_st* tls);

}  // namespace valmora::test_support
