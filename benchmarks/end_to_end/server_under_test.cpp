/*
 * Drives a child process through its pipes: a writer thread sends the request lines while the
 * calling thread reads and judges the answer lines. The child is started by the constructor and
 * ended by the destructor.
 */
#include "server_under_test.hpp"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace valmora::end_to_end {

namespace {

// One write may take only part of the bytes, so the loop drops what went out and offers the rest
// again.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// An answer is a success when its envelope carries a result; the envelope
// comes first, so the start of the line settles it.
bool is_success(std::string_view start) {
  return start.rfind(R"({"jsonrpc":"2.0","id":)", 0) == 0 &&
         start.find(R"(,"result":)") != std::string_view::npos;
}

}  // namespace

ServerUnderTest::ServerUnderTest(const std::string& executable,
                                 const std::vector<std::string>& environment)
    : child_(start_child({executable}, environment)) {}

ServerUnderTest::~ServerUnderTest() { finish_child(child_); }

bool ServerUnderTest::exchange(const std::string& line, std::size_t count) {
  std::string lines;
  lines.reserve((line.size() + 1) * count);
  for (std::size_t i = 0; i < count; ++i) {
    lines += line;
    lines += '\n';
  }
  // The thread uses `lines` by reference, so it has to be joined before this function returns.
  std::thread writer([this, &lines] { write_all(child_.input, lines); });
  const bool read = read_answers(count);
  writer.join();
  return read;
}

void ServerUnderTest::exchange_for(const std::string& scenario, const std::string& line,
                                   std::size_t count) {
  if (!exchange(line, count)) throw std::runtime_error("the server failed on " + scenario);
}

// Answers are counted by their newlines, and a read may end in the middle of one. Chunks "ab" and
// "c\nd" give the start "abc", judged at the newline, and then "d", kept in `first_bytes_` for the
// next read. A failed answer does not stop the loop, since answers left in the pipe would be taken
// for those of the next exchange.
bool ServerUnderTest::read_answers(std::size_t count) {
  constexpr std::size_t kKeptStart = 256;
  static thread_local std::vector<char> buffer(std::size_t{1} << 20);
  bool all_succeeded = true;
  std::size_t answered = 0;
  while (answered < count) {
    const ssize_t got = read(child_.output, buffer.data(), buffer.size());
    if (got <= 0) return false;
    std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      // Only the first 256 bytes of a line are kept, however long its body is.
      if (first_bytes_.size() < kKeptStart) {
        first_bytes_.append(piece.substr(0, kKeptStart - first_bytes_.size()));
      }
      // Without a newline the answer is unfinished, so it is neither judged nor counted yet.
      if (end == std::string_view::npos) break;
      if (!is_success(first_bytes_)) {
        if (all_succeeded) {
          (void)std::fprintf(stderr, "unexpected answer: %s\n", first_bytes_.c_str());
        }
        all_succeeded = false;
      }
      first_bytes_.clear();
      ++answered;
      bytes.remove_prefix(end + 1);
    }
  }
  return all_succeeded;
}

}  // namespace valmora::end_to_end
