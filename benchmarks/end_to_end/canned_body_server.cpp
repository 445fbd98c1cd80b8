// A fast server of canned bodies for the end-to-end benchmark, on 127.0.0.1:
// HTTP/1.1 over plain TCP and over TLS, and HTTP/2 over TLS (ALPN "h2",
// HTTP/1.1 for a client that offers only that). Every answer is built once
// at start-up (status line, headers and body in one buffer) and written
// whole (in chunks only when paced), so a request costs a read, a lookup and
// a write. Connections are kept alive, one thread each, on the loopback server
// core of the test support.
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
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bodies/gzip_body.hpp"
#include "canned_answers.hpp"
#include "canned_bodies.hpp"
#include "http1_connection.hpp"
#include "http2_connection.hpp"
#include "servers/loopback_server.hpp"
#include "servers/loopback_tls.hpp"

namespace {

using namespace valmora::end_to_end;
using valmora::test_support::LoopbackConnection;
using valmora::test_support::LoopbackOptions;
using valmora::test_support::LoopbackServer;
using valmora::test_support::ServerTls;

// Built before the first connection and only read afterwards.
AnswerTable g_answers;

void serve(LoopbackConnection& connection) {
  if (connection.tls() != nullptr &&
      valmora::test_support::chosen_protocol(connection.tls()) == "h2") {
    serve_http2(connection.fd(), connection.tls(), g_answers);
  } else {
    serve_http1(connection.fd(), connection.tls(), g_answers);
  }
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

  // The h2 port prefers HTTP/2 by ALPN and speaks HTTP/1.1 to a client
  // that offers only that; the https port answers no ALPN.
  const ServerTls https_tls(argv[1], argv[2]);
  const ServerTls h2_tls(argv[1], argv[2], {"h2", "http/1.1"});
  if (!https_tls.ok() || !h2_tls.ok()) {
    (void)std::fprintf(stderr, "%s: cannot use the certificate %s with the key %s\n", argv[0],
                       argv[1], argv[2]);
    return 1;
  }
  // Room for the many connections that the latency scenarios open at once.
  constexpr int kBacklog = 256;
  const LoopbackServer http(serve, LoopbackOptions{.backlog = kBacklog});
  const LoopbackServer https(serve, LoopbackOptions{.tls = &https_tls, .backlog = kBacklog});
  const LoopbackServer h2(serve, LoopbackOptions{.tls = &h2_tls, .backlog = kBacklog});
  if (!http.ok() || !https.ok() || !h2.ok()) {
    std::perror("listen");
    return 1;
  }
  std::printf("http %d https %d h2 %d\n", http.port(), https.port(), h2.port());
  (void)std::fflush(stdout);

  char ignored[64];
  while (read(0, ignored, sizeof ignored) > 0) {
  }
  return 0;
}
