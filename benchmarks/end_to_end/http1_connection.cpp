#include "http1_connection.hpp"

#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace valmora::end_to_end {

namespace {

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

}  // namespace

void serve_http1(int fd, SSL* tls, const AnswerTable& answers) {
  const Connection connection{fd, tls};
  std::string pending;
  std::size_t head_end = 0;
  CannedAnswer fresh;
  while (read_head(connection, pending, head_end)) {
    const std::string_view path = request_path(std::string_view(pending).substr(0, head_end));
    const std::chrono::milliseconds delay = delay_of(answers, path);
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    if (!connection.send(answer_to(answers, path, fresh).http1)) break;
    pending.erase(0, head_end + 4);
  }
  if (tls != nullptr) {
    SSL_shutdown(tls);
    SSL_free(tls);
  }
  close(fd);
}

}  // namespace valmora::end_to_end
