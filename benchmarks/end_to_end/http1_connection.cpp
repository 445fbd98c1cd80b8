#include "http1_connection.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "valmora/base/ascii.hpp"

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

// Whether an Accept-Encoding line of the head names gzip (q-values are not
// weighed: the benchmark's clients never refuse it that way).
bool accepts_gzip(std::string_view head) {
  constexpr std::string_view kName = "accept-encoding:";
  std::size_t line_start = head.find("\r\n");
  while (line_start != std::string_view::npos) {
    line_start += 2;
    const std::size_t line_end = head.find("\r\n", line_start);
    const std::string_view line = head.substr(line_start, line_end - line_start);
    if (ascii::starts_with_ignoring_case(line, kName) &&
        line.find("gzip", kName.size()) != std::string_view::npos) {
      return true;
    }
    line_start = line_end;
  }
  return false;
}

// Writes `bytes` no faster than `bytes_per_second`, as a link of that speed
// would: in chunks, each sent once the link would have carried the ones before.
bool send_paced(const Connection& connection, std::string_view bytes,
                std::uint64_t bytes_per_second) {
  if (bytes_per_second == 0) return connection.send(bytes);
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t kChunk = std::size_t{64} * 1024;
  const Clock::time_point start = Clock::now();
  std::uint64_t sent = 0;
  while (!bytes.empty()) {
    const std::size_t size = std::min(kChunk, bytes.size());
    if (!connection.send(bytes.substr(0, size))) return false;
    bytes.remove_prefix(size);
    sent += size;
    std::this_thread::sleep_until(
        start + std::chrono::nanoseconds(sent * 1'000'000'000ULL / bytes_per_second));
  }
  return true;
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
    const std::string_view head = std::string_view(pending).substr(0, head_end);
    const AnswerWish wish{request_path(head), accepts_gzip(head)};
    const std::chrono::milliseconds delay = delay_of(answers, wish.path);
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    const std::string& bytes = answer_to(answers, wish, fresh).http1;
    if (is_probe(wish.path)) {
      if (!connection.send(bytes)) break;
    } else {
      if (!send_paced(connection, bytes, answers.bytes_per_second)) break;
      g_sent_bytes += bytes.size();
    }
    pending.erase(0, head_end + 4);
  }
}

}  // namespace valmora::end_to_end
