#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/adapters/byte_streams.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::rpc_server::adapters {

// Splits a byte source into lines. A line ends at a line feed, which is
// removed together with one carriage return directly before it; a last line
// without a line feed is delivered as it is. Lines have no length limit: each
// byte is searched for the line feed once, however many reads a line takes.
template <ByteSource Source>
class LineReader {
 public:
  static constexpr std::size_t kChunkSize = 8192;

  explicit LineReader(Source source) : source_(std::move(source)) {}

  // The next line, or nullopt when no bytes are left. The view stays valid
  // until the next call.
  Result<std::optional<std::string_view>, ProcessError> next_line() {
    while (true) {
      const char* begin = buffer_.data();
      // A byte search in a buffer, not a string: no terminator is wanted.
      // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
      const void* found = std::memchr(begin + scanned_, '\n', buffer_.size() - scanned_);
      if (found != nullptr) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
        std::string_view line(begin + start_, end - start_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start_ = scanned_ = end + 1;
        return std::optional<std::string_view>(line);
      }
      scanned_ = buffer_.size();
      if (ended_) {
        if (start_ == buffer_.size()) return std::optional<std::string_view>();
        std::string_view line(begin + start_, buffer_.size() - start_);
        start_ = buffer_.size();
        return std::optional<std::string_view>(line);
      }
      // A read that failed while looking ahead fails here, after the lines
      // that came before it.
      if (failure_) return fail(std::move(*failure_));
      VALMORA_TRY(read_chunk());
    }
  }

  // Takes in what the source holds now, without waiting for more, and tells
  // whether next_line() would then return at once: with a line, the end or
  // a failure. A source that never waits always would.
  bool line_ready_without_waiting() {
    while (true) {
      if (ended_ || failure_ ||
          std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_) != nullptr) {
        return true;
      }
      scanned_ = buffer_.size();
      if constexpr (WaitableSource<Source>) {
        if (!source_.readable_now()) return false;
      } else {
        return true;
      }
      auto read = read_chunk();
      if (!read) failure_ = std::move(read).error();
    }
  }

  // The descriptor that becomes readable when more input is there, or -1
  // when the source never waits.
  int wake_fd() const {
    if constexpr (WaitableSource<Source>) {
      return source_.fd();
    } else {
      return -1;
    }
  }

 private:
  Result<void, ProcessError> read_chunk() {
    // Drop the lines already handed out, so the buffer holds one line at a time.
    if (start_ > 0) {
      buffer_.erase(0, start_);
      scanned_ -= start_;
      start_ = 0;
      // After a very long line, give its memory back.
      if (buffer_.capacity() > kShrinkAbove && buffer_.size() < kChunkSize) buffer_.shrink_to_fit();
    }
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + kChunkSize);
    auto read = source_.read(std::span<char>(buffer_.data() + old_size, kChunkSize));
    if (!read) {
      buffer_.resize(old_size);
      return fail(std::move(read).error());
    }
    const std::size_t count = *read < kChunkSize ? *read : kChunkSize;
    buffer_.resize(old_size + count);
    if (count == 0) ended_ = true;
    return {};
  }

  static constexpr std::size_t kShrinkAbove = std::size_t{1} << 20;

  Source source_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte of the line not yet handed out
  std::size_t scanned_ = 0;  // bytes before this hold no line feed after start_
  bool ended_ = false;
  std::optional<ProcessError> failure_;  // of a read while looking ahead
};

// What a loop over the lines knows of the end of its input: whether it has
// come, and the failure it came with, which the loop reports only once the
// lines read before it are answered.
struct InputEnd {
  bool reached = false;
  std::optional<ProcessError> failure;
};

// The next line, or nullopt once the input has ended or a read has failed;
// `end` notes which.
template <ByteSource Source>
std::optional<std::string_view> next_input_line(LineReader<Source>& lines, InputEnd& end) {
  auto next = lines.next_line();
  if (next && *next) return **next;
  if (!next) end.failure = std::move(next).error();
  end.reached = true;
  return std::nullopt;
}

}  // namespace valmora::rpc_server::adapters
