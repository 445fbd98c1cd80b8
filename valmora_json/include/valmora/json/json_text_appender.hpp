#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "valmora/json/json_writer.hpp"

namespace valmora::json {

// Appends JSON text to a string through a buffer of its own, for documents
// written piece by piece: the many short pieces (names, punctuation,
// numbers) are copied by inline moves, and the string grows by large
// appends. The text is the same as the write_json_* functions give. The
// buffered tail reaches the string through flush(), not when the appender goes.
class JsonTextAppender {
 public:
  // Takes the text gathered so far; the appender clears it afterwards.
  using Spill = void (*)(void* context, std::string_view text);

  explicit JsonTextAppender(std::string& out) noexcept : out_(out) {}
  // Hands the string to `spill` whenever a flush leaves `spill_size` bytes or
  // more in it, so that a large document leaves in pieces instead of being
  // held whole. The last piece stays in the string after the final flush().
  JsonTextAppender(std::string& out, Spill spill, void* context, std::size_t spill_size) noexcept
      : out_(out), spill_(spill), spill_context_(context), spill_size_(spill_size) {}
  JsonTextAppender(const JsonTextAppender&) = delete;
  JsonTextAppender& operator=(const JsonTextAppender&) = delete;

  // The owner calls flush() once its text is whole: flushing may allocate,
  // and a destructor must not throw. An appender that goes without it (a
  // writer unwound by an exception) drops its buffered tail.
  ~JsonTextAppender() = default;

  // Appends `text` as it stands: punctuation, quoted member names. Inlined,
  // so that a copy of a fixed size is a few moves.
  [[gnu::always_inline]] void raw(std::string_view text) {
    if (text.size() > room()) {
      flush();
      if (text.size() > kCapacity) {
        out_.append(text);
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  // Appends the first `size` bytes of `text` as raw() does. A short prefix
  // of a text that holds kPrefixCopy bytes, where as many fit, is copied as
  // one move of that fixed size instead of a call of unknown size: the
  // bytes after the prefix land in the free room, which later text covers.
  [[gnu::always_inline]] void raw_prefix(std::string_view text, std::size_t size) {
    if (size <= kPrefixCopy && text.size() >= kPrefixCopy && room() >= kPrefixCopy) {
      std::memcpy(buffer_.data() + used_, text.data(), kPrefixCopy);
      used_ += size;
      return;
    }
    raw(text.substr(0, size));
  }

  // Appends `text` as raw() does. With a spill, a text of a whole spill or
  // more goes to it as it stands, after the text before it, instead of being
  // copied first.
  void piece(std::string_view text) {
    if (spill_ == nullptr || text.size() < spill_size_) {
      raw(text);
      return;
    }
    flush();
    if (!out_.empty()) spill_now();
    spill_(spill_context_, text);
  }

  // Appends `text` quoted and escaped, as write_json_string does.
  void string(std::string_view text);

  // Appends `text` quoted as it stands: for a text known to hold nothing
  // that write_json_string escapes.
  [[gnu::always_inline]] void quoted(std::string_view text) {
    if (text.size() + 2 > room()) {
      flush();
      if (text.size() + 2 > kCapacity) {
        out_.push_back('"');
        out_.append(text);
        out_.push_back('"');
        return;
      }
    }
    char* const first = buffer_.data() + used_;
    first[0] = '"';
    std::memcpy(first + 1, text.data(), text.size());
    first[text.size() + 1] = '"';
    used_ += text.size() + 2;
  }

  // Appends a double as write_json_double does.
  void number(double value) {
    make_room(kMaxJsonDoubleSize);
    char* const first = buffer_.data() + used_;
    used_ += static_cast<std::size_t>(format_json_double_to(first, value) - first);
  }

  void integer(std::uint64_t value) {
    make_room(kMaxIntegerSize);
    char* const first = buffer_.data() + used_;
    used_ +=
        static_cast<std::size_t>(std::to_chars(first, first + kMaxIntegerSize, value).ptr - first);
  }

  // The length of the text appended so far, for an appender without a
  // spill: what the string holds and what is buffered.
  std::size_t size() const noexcept { return out_.size() + used_; }
  // The text appended since the last flush, read where it is buffered.
  std::string_view buffered() const noexcept { return {buffer_.data(), used_}; }
  // Drops the text appended so far, from the string and the buffer.
  void clear() noexcept {
    out_.clear();
    used_ = 0;
  }

  // Moves the buffered text to the string now, for a caller that reads the
  // string while the appender lives.
  void flush() {
    out_.append(buffer_.data(), used_);
    used_ = 0;
    if (spill_ != nullptr && out_.size() >= spill_size_) spill_now();
  }

 private:
  static constexpr std::size_t kCapacity = 16384;
  static constexpr std::size_t kPrefixCopy = 32;
  static constexpr std::size_t kMaxIntegerSize = 20;

  std::size_t room() const noexcept { return kCapacity - used_; }
  void spill_now() {
    spill_(spill_context_, out_);
    out_.clear();
  }
  void make_room(std::size_t size) {
    if (size > room()) flush();
  }

  std::string& out_;
  Spill spill_ = nullptr;
  void* spill_context_ = nullptr;
  std::size_t spill_size_ = 0;
  std::array<char, kCapacity> buffer_;  // only the first `used_` bytes are set
  std::size_t used_ = 0;
};

}  // namespace valmora::json
