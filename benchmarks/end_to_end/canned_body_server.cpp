// A fast HTTP/1.1 server of canned bodies for the end-to-end benchmark, over
// HTTP and HTTPS on 127.0.0.1. Every answer is built once at start-up
// (status line, headers and body in one buffer) and written whole, so a
// request costs a read, a lookup and a write. Connections are kept alive,
// one thread each.
//
// Usage: valmora_canned_body_server CERT_PEM KEY_PEM LARGE_PAGE_BYTES
// Prints "http PORT https PORT" once both listen, and ends when its standard
// input reaches its end (the benchmark holds the other end of that pipe).
//
// Paths: /version, /vendors (500 branches), /prices/20, /prices/1000,
// /prices/large; /cpu answers the server's own CPU time in nanoseconds, so
// the benchmark can show what the server costs per request.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "canned_bodies.hpp"

namespace {

std::string full_answer(std::string_view status, std::string_view body) {
  std::string answer = "HTTP/1.1 ";
  answer += status;
  answer += "\r\nContent-Type: application/json\r\nContent-Length: ";
  answer += std::to_string(body.size());
  answer += "\r\n\r\n";
  answer += body;
  return answer;
}

// Built before the first connection and only read afterwards.
std::map<std::string, std::string, std::less<>> g_answers;
const std::string g_not_found = full_answer("404 Not Found", R"({"message":"not found"})");

std::string cpu_answer() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  const long long nanoseconds = now.tv_sec * 1000000000LL + now.tv_nsec;
  return full_answer("200 OK", std::to_string(nanoseconds));
}

// Plain and TLS connections behind the same two calls.
struct Connection {
  int fd = -1;
  SSL* tls = nullptr;

  long receive(char* data, std::size_t size) const {
    if (tls != nullptr) return SSL_read(tls, data, static_cast<int>(size));
    return read(fd, data, size);
  }
  bool send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const long written = tls != nullptr
                               ? SSL_write(tls, bytes.data(), static_cast<int>(bytes.size()))
                               : write(fd, bytes.data(), bytes.size());
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }
};

// The path of a request head, without its query.
std::string_view request_path(std::string_view head) {
  const std::size_t start = head.find(' ');
  if (start == std::string_view::npos) return {};
  const std::size_t end = head.find_first_of(" ?", start + 1);
  if (end == std::string_view::npos) return {};
  return head.substr(start + 1, end - start - 1);
}

// Reads until `pending` holds a whole request head; false when the peer is gone.
bool read_head(const Connection& connection, std::string& pending, std::size_t& head_end) {
  char buffer[16384];
  for (;;) {
    head_end = pending.find("\r\n\r\n");
    if (head_end != std::string::npos) return true;
    const long got = connection.receive(buffer, sizeof buffer);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

void serve(int fd, SSL_CTX* tls_context) {
  Connection connection{fd, nullptr};
  if (tls_context != nullptr) {
    connection.tls = SSL_new(tls_context);
    SSL_set_fd(connection.tls, fd);
    if (SSL_accept(connection.tls) != 1) {
      SSL_free(connection.tls);
      close(fd);
      return;
    }
  }
  std::string pending;
  std::size_t head_end = 0;
  while (read_head(connection, pending, head_end)) {
    const std::string_view path = request_path(std::string_view(pending).substr(0, head_end));
    if (path == "/cpu") {
      if (!connection.send(cpu_answer())) break;
    } else {
      const auto found = g_answers.find(path);
      if (!connection.send(found != g_answers.end() ? found->second : g_not_found)) break;
    }
    pending.erase(0, head_end + 4);
  }
  if (connection.tls != nullptr) {
    SSL_shutdown(connection.tls);
    SSL_free(connection.tls);
  }
  close(fd);
}

int listen_on_loopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 64) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    (void)std::fprintf(stderr, "usage: %s CERT_PEM KEY_PEM LARGE_PAGE_BYTES\n", argv[0]);
    return 2;
  }
  namespace bodies = valmora::end_to_end;
  g_answers.emplace("/version", full_answer("200 OK", bodies::version_body()));
  g_answers.emplace("/vendors", full_answer("200 OK", bodies::vendor_list_body(500)));
  g_answers.emplace("/prices/20", full_answer("200 OK", bodies::price_page_of_items(20)));
  g_answers.emplace("/prices/1000", full_answer("200 OK", bodies::price_page_of_items(1000)));
  g_answers.emplace(
      "/prices/large",
      full_answer("200 OK", bodies::price_page_of_bytes(std::strtoull(argv[3], nullptr, 10))));

  SSL_CTX* tls_context = SSL_CTX_new(TLS_server_method());
  if (tls_context == nullptr || SSL_CTX_use_certificate_chain_file(tls_context, argv[1]) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls_context, argv[2], SSL_FILETYPE_PEM) != 1) {
    ERR_print_errors_fp(stderr);
    return 1;
  }
  int http_port = 0;
  int https_port = 0;
  const int http = listen_on_loopback(http_port);
  const int https = listen_on_loopback(https_port);
  if (http < 0 || https < 0) {
    std::perror("listen");
    return 1;
  }
  std::thread(accept_forever, http, nullptr).detach();
  std::thread(accept_forever, https, tls_context).detach();
  std::printf("http %d https %d\n", http_port, https_port);
  (void)std::fflush(stdout);

  char ignored[64];
  while (read(0, ignored, sizeof ignored) > 0) {
  }
  return 0;
}
