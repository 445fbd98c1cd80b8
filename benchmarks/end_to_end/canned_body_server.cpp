// A fast server of canned bodies for the end-to-end benchmark, on 127.0.0.1:
// HTTP/1.1 over plain TCP and over TLS, and HTTP/2 over TLS (ALPN "h2",
// HTTP/1.1 for a client that offers only that). Every answer is built once
// at start-up (status line, headers and body in one buffer) and written
// whole (in chunks only when paced), so a request costs a read, a lookup and
// a write. Connections are kept alive, one thread each.
//
// Usage: valmora_canned_body_server CERT_PEM KEY_PEM LARGE_PAGE_BYTES [DELAY_MS [BYTES_PER_SECOND]]
// DELAY_MS (0) holds every answer back that long after its request, as a
// distant service would: per request, so answers on other connections or
// other HTTP/2 streams do not wait for it. BYTES_PER_SECOND (0: as fast as
// it can) writes HTTP/1.1 answers no faster than a link of that speed.
// Prints "http PORT https PORT h2 PORT" once all three listen, and ends when
// its standard input reaches its end (the benchmark holds the other end of
// that pipe). The https port offers no ALPN, so its clients speak HTTP/1.1.
//
// Paths: /version, /vendors (500 branches), /prices/20, /prices/1000,
// /prices/large, /prices/large-small-items (as large, of smaller items); /cpu answers the server's
// own CPU time in nanoseconds, so the benchmark can show what the server costs per request, and
// /sent the bytes of answers written over HTTP/1.1 so far (neither is delayed). The large page is
// also kept gzip-compressed, for HTTP/1.1 requests whose Accept-Encoding names gzip.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "bodies/gzip_body.hpp"
#include "canned_answers.hpp"
#include "canned_bodies.hpp"
#include "http1_connection.hpp"
#include "http2_connection.hpp"
#include "servers/loopback_server.hpp"

namespace {

using namespace valmora::end_to_end;

// Built before the first connection and only read afterwards.
AnswerTable g_answers;

// ALPN, server side: HTTP/2 when the client offers it, else HTTP/1.1.
int choose_protocol(SSL* /*tls*/, const unsigned char** chosen, unsigned char* chosen_length,
                    const unsigned char* offered, unsigned int offered_length, void* /*arg*/) {
  static const unsigned char kOurs[] = "\x02h2\x08http/1.1";
  unsigned char* out = nullptr;
  if (SSL_select_next_proto(&out, chosen_length, kOurs, sizeof kOurs - 1, offered,
                            offered_length) != OPENSSL_NPN_NEGOTIATED) {
    return SSL_TLSEXT_ERR_NOACK;
  }
  *chosen = out;
  return SSL_TLSEXT_ERR_OK;
}

bool chose_http2(const SSL* tls) {
  const unsigned char* protocol = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(tls, &protocol, &length);
  return std::string_view(reinterpret_cast<const char*>(protocol), length) == "h2";
}

// `tls_context` is null on the plain port.
void serve(int fd, SSL_CTX* tls_context) {
  if (tls_context == nullptr) {
    serve_http1(fd, nullptr, g_answers);
    return;
  }
  SSL* tls = SSL_new(tls_context);
  SSL_set_fd(tls, fd);
  if (SSL_accept(tls) != 1) {
    SSL_free(tls);
    close(fd);
    return;
  }
  if (chose_http2(tls)) {
    serve_http2(fd, tls, g_answers);
  } else {
    serve_http1(fd, tls, g_answers);
  }
}

void accept_forever(int listener, SSL_CTX* tls_context) {
  for (;;) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::thread(serve, fd, tls_context).detach();
  }
}

SSL_CTX* tls_context(const char* certificate, const char* key) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, certificate) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key, SSL_FILETYPE_PEM) != 1) {
    ERR_print_errors_fp(stderr);
    return nullptr;
  }
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    (void)std::fprintf(
        stderr, "usage: %s CERT_PEM KEY_PEM LARGE_PAGE_BYTES [DELAY_MS [BYTES_PER_SECOND]]\n",
        argv[0]);
    return 2;
  }
  const auto add = [](const char* path, std::string_view body) {
    g_answers.by_path.emplace(path, make_answer(200, body));
  };
  add("/version", version_body());
  add("/vendors", vendor_list_body(500));
  add("/prices/20", price_page_of_items(20));
  add("/prices/1000", price_page_of_items(1000));
  const std::string large_page = price_page_of_bytes(std::strtoull(argv[3], nullptr, 10));
  add("/prices/large", large_page);
  g_answers.gzip_by_path.emplace(
      "/prices/large", make_answer(200, valmora::test_support::gzip_compress(large_page), "gzip"));
  add("/prices/large-small-items", small_item_price_page_of_bytes(large_page.size()));
  if (argc >= 5) g_answers.delay = std::chrono::milliseconds(std::strtoul(argv[4], nullptr, 10));
  if (argc == 6) g_answers.bytes_per_second = std::strtoull(argv[5], nullptr, 10);

  SSL_CTX* https_context = tls_context(argv[1], argv[2]);
  SSL_CTX* h2_context = tls_context(argv[1], argv[2]);
  if (https_context == nullptr || h2_context == nullptr) return 1;
  SSL_CTX_set_alpn_select_cb(h2_context, choose_protocol, nullptr);
  // Room for the many connections that the latency scenarios open at once.
  constexpr int kBacklog = 256;
  std::uint16_t http_port = 0;
  std::uint16_t https_port = 0;
  std::uint16_t h2_port = 0;
  const int http = valmora::test_support::listen_on_loopback(http_port, kBacklog);
  const int https = valmora::test_support::listen_on_loopback(https_port, kBacklog);
  const int h2 = valmora::test_support::listen_on_loopback(h2_port, kBacklog);
  if (http < 0 || https < 0 || h2 < 0) {
    std::perror("listen");
    return 1;
  }
  std::thread(accept_forever, http, nullptr).detach();
  std::thread(accept_forever, https, https_context).detach();
  std::thread(accept_forever, h2, h2_context).detach();
  std::printf("http %d https %d h2 %d\n", http_port, https_port, h2_port);
  (void)std::fflush(stdout);

  char ignored[64];
  while (read(0, ignored, sizeof ignored) > 0) {
  }
  return 0;
}
