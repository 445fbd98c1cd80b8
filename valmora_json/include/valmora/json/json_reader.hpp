#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/ascii.hpp"
#include "valmora/base/result.hpp"

namespace valmora::json {

// Why a text is not the JSON that was expected. Callers of this system only
// ever need to know that reading failed; the message helps in tests.
struct JsonError {
  std::string message;
  std::size_t offset = 0;  // byte offset in the text where the problem was found
};

namespace detail {
// Every byte that can start a token is above the space, so one comparison
// settles the usual case.
inline bool is_space(char c) noexcept {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

// The first byte at or after `p` that is not JSON whitespace.
inline const char* skip_blanks(const char* p, const char* end) noexcept {
  while (p != end && is_space(*p)) [[unlikely]] {
      ++p;
    }
  return p;
}

// Equality of two byte runs, for short ones such as member names, without a
// library call: eight bytes at a time, the last eight overlapping the ones
// before; four and four overlapping below eight. Inlined, as it is called
// once per member.
[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b,
                                              std::size_t size) noexcept {
  if (size < 8) {
    if (size >= 4) {
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      std::uint32_t last_x = 0;
      std::uint32_t last_y = 0;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      std::memcpy(&last_x, a + size - 4, 4);
      std::memcpy(&last_y, b + size - 4, 4);
      return x == y && last_x == last_y;
    }
    for (std::size_t i = 0; i < size; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  for (std::size_t i = 0; i + 8 < size; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, a + size - 8, 8);
  std::memcpy(&y, b + size - 8, 8);
  return x == y;
}
}  // namespace detail

// The kind of the next value, as told by its first byte.
enum class JsonKind : std::uint8_t { Null, Boolean, Number, String, Array, Object };

// A number classified exactly: integers that fit in 64 bits as unsigned
// (non-negative) or signed (negative), everything else as a finite double.
struct JsonNumber {
  enum class Kind : std::uint8_t { Unsigned, Signed, Double };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double double_value = 0.0;

  // The value as a double, whatever its kind.
  double as_double() const noexcept;
};

// Where a reader stands between two values: its place in the text and in
// the nesting. A read that ran out of text is taken back to a mark and
// tried again once more text has arrived. The buffer of open containers is
// kept from mark to mark, so that taking one costs no allocation.
struct JsonReaderMark {
  std::size_t position = 0;
  std::vector<char> open;
  bool first_in_container = true;
  bool value_expected = true;
};

// A strict pull reader over one JSON text held in memory. Every value that
// passes through it, skipped ones included, is fully validated: UTF-8 in
// strings, escapes (no lone surrogates), number syntax (overflow to infinity
// is an error), structure. Nothing recurses: nesting is tracked on an explicit
// stack, so any depth costs memory linear in the depth and no call stack.
//
// Usage, for an object:
//   reader.begin_object();
//   while (auto name = reader.next_member()) { ...read or skip the value... }
// A failed call leaves the reader in an unspecified state; stop using it.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) noexcept;
  // The reader keeps a view of the text: a temporary string would be gone
  // before the first read.
  template <class Text>
  requires std::same_as<Text, std::string>
  explicit JsonReader(Text&& text) = delete;  // NOLINT(bugprone-forwarding-reference-overload)

  // Skips whitespace and tells the kind of the next value without consuming
  // it. Fails when no value can start there.
  Result<JsonKind, JsonError> peek_kind();

  Result<void, JsonError> read_null();
  // Consumes the next value and returns true when it is null; otherwise
  // returns false and leaves the value (or the fault) to another read. For
  // the nullable fields of a record, without building a Result.
  bool take_null() noexcept;
  Result<bool, JsonError> read_bool();
  Result<JsonNumber, JsonError> read_number();
  // Reads a number of any form as a double (integers beyond 2^53 rounded).
  Result<double, JsonError> read_double();
  // The same, and `text` views the number as it stands in the text, until
  // the next call.
  Result<double, JsonError> read_double(std::string_view& text);
  // Appends the unescaped string to `out` (the caller clears it if needed).
  Result<void, JsonError> read_string(std::string& out);
  Result<std::string, JsonError> read_string();
  // Reads a string without copying it where it holds no escape: the view is
  // then its bytes between the quotes, which the reader has checked hold no
  // '"', '\\' or control character; otherwise it is the unescaped string,
  // and `escaped` is set. The view stays valid until the next call.
  Result<std::string_view, JsonError> read_string_view(bool& escaped);

  // Consumes "[" ; then call next_element() before each element.
  Result<void, JsonError> begin_array();
  // True when another element follows (a separating comma is consumed);
  // false when the array has ended (its "]" is consumed).
  Result<bool, JsonError> next_element();

  // Consumes "{"; then call next_member() before each member.
  Result<void, JsonError> begin_object();
  // The next member's unescaped name, with its ":" consumed, or nullopt when
  // the object has ended (its "}" is consumed). The view stays valid until
  // the next call on the reader.
  Result<std::optional<std::string_view>, JsonError> next_member();
  // Takes the next member when it is `name`, written exactly so with nothing
  // between the separator, the name and the colon (the usual case in compact
  // text), and returns true: its value is due next. Otherwise returns false
  // and changes nothing; next_member() then reads whatever comes. `name` is
  // plain ASCII without '"', '\\' or control characters. A quick test that
  // spares the hot loop of a record decoder scanning names and building a
  // Result for each member.
  bool take_member(std::string_view name) noexcept;
  // take_member for compact text in one comparison: takes the next member
  // when the text at the reader's position is `run`, the member's separator,
  // quoted name and colon (`,"name":`), or for the first member of an
  // object the same without the comma. Otherwise returns false and changes
  // nothing. The quoted name is plain ASCII without '"', '\\' or control
  // characters. A run that reaches past the text held now is not taken.
  bool take_member_run(std::string_view run) noexcept;
  // Consumes "{" when the next value is an object, and returns true;
  // otherwise returns false, having passed only blanks (peek_kind() then
  // says what comes). For a record's start, without a Result.
  bool take_object_start();
  // Consumes the "}" that ends the current object when it stands right at
  // the reader's position, and returns true; otherwise returns false and
  // changes nothing (next_member() then reads whatever comes).
  bool take_object_end() noexcept;
  // The same for arrays: take_array_start() consumes "[" when the next
  // value is an array (false otherwise, having passed only blanks, and
  // begin_array() then reads or refuses what comes). take_element_step()
  // takes what stands right at the reader's position in the innermost
  // array: its "]" (Ended), or the "," before its next element, or nothing
  // before its first (Next). Anything else (blanks, a fault, the end of the
  // text held now) is Unsettled, with nothing taken: next_element() then
  // reads or refuses it. For the lists of a record, without a Result.
  enum class ElementStep : std::uint8_t { Next, Ended, Unsettled };
  bool take_array_start();
  ElementStep take_element_step() noexcept;

  // For a caller that reads a common value from its bytes where it stands
  // (the record transcoder's plain strings and numbers): the text held now
  // from where the next value is due, whitespace skipped; empty when no value
  // is due, so that the call that reads it then reports why.
  std::string_view due_value_text() noexcept;
  // After due_value_text(): the caller has read and validated, as the
  // reader's own calls would, a whole value of `size` bytes at its start;
  // the reader goes on after it.
  void value_was_read(std::size_t size) noexcept;

  // Reads and discards one whole value of any kind and depth, validating it.
  Result<void, JsonError> skip_value();

  // Succeeds when only whitespace is left.
  Result<void, JsonError> finish();

  // Byte offset of the next unread byte.
  std::size_t offset() const noexcept;

  // True when only whitespace is left of the text held now.
  bool at_end_of_text() noexcept {
    skip_whitespace();
    return position_ == text_.size();
  }

  // For text that arrives in pieces: `mark` notes where the reader stands,
  // `rewind` goes back there, and `continue_in` goes on in a new text that
  // begins with the bytes not yet read, in the same place of the nesting.
  void mark(JsonReaderMark& out) const;
  void rewind(const JsonReaderMark& mark);
  void continue_in(std::string_view text) noexcept;

 private:
  // The texts of a container's faults, for the one walk over arrays and objects.
  struct ContainerTexts {
    char open;
    char close;
    const char* not_inside;
    const char* not_read;
    const char* unterminated;
    const char* no_separator;
  };
  // Where next_entry stopped: before an entry, past the end, or at a fault.
  enum class Entry : std::uint8_t { Next, Ended, Failed };

  // The helpers below report failure by returning false (or nullptr) after
  // recording the message and offset; the public calls turn that into a
  // JsonError. This keeps the hot loops free of Result values.
  bool take_value();
  bool begin_container(char open, const char* not_this_kind);
  bool take_container_start(char open);
  Entry next_entry(const ContainerTexts& texts) noexcept;
  bool take_member_text(std::string_view name, bool blanks) noexcept;
  void skip_whitespace() noexcept;
  bool scan_literal(std::string_view word);
  // What becomes of a string's unescaped bytes while it is scanned: dropped
  // when the string is only validated, appended to a string, or left in the
  // text until a first escape moves the string so far into a scratch
  // string, where unescaping goes on.
  class StringCopy {
   public:
    static StringCopy dropped() noexcept { return {nullptr, nullptr}; }
    static StringCopy appended_to(std::string& out) noexcept { return {&out, nullptr}; }
    static StringCopy moved_at_escape(std::string& scratch) noexcept { return {nullptr, &scratch}; }

    // The bytes [first, last) stand in the string as they are.
    void keep(const char* first, const char* last) {
      if (out_ != nullptr) {
        out_->append(first, static_cast<std::size_t>(last - first));
      }
    }
    // The bytes [first, last) stand as they are and an escape follows them.
    // Returns the string that the escape's meaning is appended to, or null
    // while nothing is kept.
    std::string* before_escape(const char* first, const char* last) {
      if (out_ != nullptr) {
        keep(first, last);
      } else if (scratch_ != nullptr) {
        out_ = scratch_;
        out_->assign(first, static_cast<std::size_t>(last - first));
        escaped_ = true;
      }
      return out_;
    }
    // True once an escape moved the string into the scratch string.
    bool escaped() const noexcept { return escaped_; }

   private:
    StringCopy(std::string* out, std::string* scratch) noexcept : out_(out), scratch_(scratch) {}

    std::string* out_;      // takes the unescaped bytes, or null while none are kept
    std::string* scratch_;  // takes over at the first escape when nothing is kept before
    bool escaped_ = false;
  };

  // Read the string whose opening quote is at the current position: only
  // validated; its unescaped bytes appended to `out`; or viewed in place,
  // unless it holds an escape: then `view` is of it unescaped into the
  // scratch string, and `escaped` is set.
  bool skip_string();
  bool append_string(std::string& out);
  bool view_string(std::string_view& view, bool& escaped);
  // The one scan under all three, which hands the string's bytes to `copy`.
  bool scan_string(StringCopy& copy);
  const char* scan_escape(const char* p, std::string* out);
  bool scan_number(JsonNumber* out);
  bool scan_member_name(std::string_view* name);
  bool skip_one_value();
  bool set_error(const char* message, std::size_t offset) noexcept;
  bool set_error_at(const char* message, const char* at) noexcept;
  JsonError error() const;
  // The error `message` at the current position; out of line, as failing is rare.
  JsonError error_here(const char* message) const;

  std::string_view text_;
  std::size_t position_ = 0;
  std::vector<char> open_;  // '[' or '{' for each container being read
  bool first_in_container_ = true;
  bool value_expected_ = true;  // a value may (and must) be read next
  std::string scratch_;         // backs a member name or a viewed string that held escapes
  const char* error_message_ = "";
  std::size_t error_offset_ = 0;
};

inline double JsonNumber::as_double() const noexcept {
  switch (kind) {
    case Kind::Unsigned:
      return static_cast<double>(unsigned_value);
    case Kind::Signed:
      return static_cast<double>(signed_value);
    case Kind::Double:
      break;
  }
  return double_value;
}

// The calls made once per value or member are defined here, so that they
// inline into decoding loops; scanning strings and numbers, skipping and
// building errors stay out of line.

// Compact JSON has no whitespace between tokens, so the first test usually
// settles it.
inline void JsonReader::skip_whitespace() noexcept {
  const char* const first = text_.data();
  position_ = static_cast<std::size_t>(
      detail::skip_blanks(first + position_, first + text_.size()) - first);
}

// Every value read claims the one place where a value is due, so that calls
// out of order (two values without a separator) fail instead of passing
// text that is not JSON.
inline bool JsonReader::take_value() {
  skip_whitespace();
  if (!value_expected_) [[unlikely]] {
    return set_error("no value is expected here", position_);
  }
  if (position_ >= text_.size()) [[unlikely]] {
    return set_error("unexpected end of text, expected a value", position_);
  }
  value_expected_ = false;
  return true;
}

// Inline, so that the literal's length is a constant and the comparison a
// single load.
inline bool JsonReader::scan_literal(std::string_view word) {
  if (text_.size() - position_ < word.size() ||
      std::memcmp(text_.data() + position_, word.data(), word.size()) != 0) [[unlikely]] {
    return set_error("invalid literal", position_);
  }
  position_ += word.size();
  return true;
}

inline bool JsonReader::take_null() noexcept {
  skip_whitespace();
  if (!value_expected_ || text_.size() - position_ < 4 ||
      std::memcmp(text_.data() + position_, "null", 4) != 0) {
    return false;
  }
  position_ += 4;
  value_expected_ = false;
  return true;
}

inline std::string_view JsonReader::due_value_text() noexcept {
  skip_whitespace();
  if (!value_expected_) return {};
  return text_.substr(position_);
}

inline void JsonReader::value_was_read(std::size_t size) noexcept {
  position_ += size;
  value_expected_ = false;
}

inline Result<JsonKind, JsonError> JsonReader::peek_kind() {
  skip_whitespace();
  if (position_ >= text_.size()) [[unlikely]] {
    return fail(error_here("unexpected end of text, expected a value"));
  }
  switch (text_[position_]) {
    case 'n':
      return JsonKind::Null;
    case 't':
    case 'f':
      return JsonKind::Boolean;
    case '"':
      return JsonKind::String;
    case '[':
      return JsonKind::Array;
    case '{':
      return JsonKind::Object;
    default:
      if (text_[position_] == '-' || ascii::is_digit(text_[position_])) {
        return JsonKind::Number;
      }
      return fail(error_here("unexpected character, expected a value"));
  }
}

inline Result<void, JsonError> JsonReader::read_null() {
  if (!take_value() || !scan_literal("null")) [[unlikely]] {
    return fail(error());
  }
  return {};
}

inline Result<JsonNumber, JsonError> JsonReader::read_number() {
  JsonNumber number;
  if (!take_value() || !scan_number(&number)) [[unlikely]] {
    return fail(error());
  }
  return number;
}

inline Result<double, JsonError> JsonReader::read_double() {
  std::string_view text;
  return read_double(text);
}

inline bool JsonReader::skip_string() {
  StringCopy copy = StringCopy::dropped();
  return scan_string(copy);
}

inline bool JsonReader::append_string(std::string& out) {
  StringCopy copy = StringCopy::appended_to(out);
  return scan_string(copy);
}

inline bool JsonReader::view_string(std::string_view& view, bool& escaped) {
  const std::size_t start = position_ + 1;
  StringCopy copy = StringCopy::moved_at_escape(scratch_);
  const bool scanned = scan_string(copy);
  escaped = copy.escaped();
  if (!scanned) [[unlikely]] {
    return false;
  }
  view = escaped ? std::string_view(scratch_) : text_.substr(start, position_ - 1 - start);
  return true;
}

inline Result<void, JsonError> JsonReader::read_string(std::string& out) {
  if (!take_value()) [[unlikely]] {
    return fail(error());
  }
  if (text_[position_] != '"') [[unlikely]] {
    return fail(error_here("expected a string"));
  }
  if (!append_string(out)) [[unlikely]] {
    return fail(error());
  }
  return {};
}

inline Result<double, JsonError> JsonReader::read_double(std::string_view& text) {
  JsonNumber number;
  if (!take_value()) [[unlikely]] {
    return fail(error());
  }
  const std::size_t start = position_;
  if (!scan_number(&number)) [[unlikely]] {
    return fail(error());
  }
  text = text_.substr(start, position_ - start);
  return number.as_double();
}

inline Result<std::string_view, JsonError> JsonReader::read_string_view(bool& escaped) {
  if (!take_value()) [[unlikely]] {
    return fail(error());
  }
  if (text_[position_] != '"') [[unlikely]] {
    return fail(error_here("expected a string"));
  }
  std::string_view view;
  if (!view_string(view, escaped)) [[unlikely]] {
    return fail(error());
  }
  return view;
}

inline Result<void, JsonError> JsonReader::begin_array() {
  if (!begin_container('[', "expected an array")) [[unlikely]] {
    return fail(error());
  }
  return {};
}

inline Result<bool, JsonError> JsonReader::next_element() {
  constexpr ContainerTexts kArray{'[',
                                  ']',
                                  "not inside an array",
                                  "the previous element was not read",
                                  "unterminated array",
                                  "expected ',' or ']' in array"};
  switch (next_entry(kArray)) {
    case Entry::Failed:
      return fail(error());
    case Entry::Ended:
      return false;
    case Entry::Next:
      break;
  }
  first_in_container_ = false;
  value_expected_ = true;
  return true;
}

inline Result<void, JsonError> JsonReader::begin_object() {
  if (!begin_container('{', "expected an object")) [[unlikely]] {
    return fail(error());
  }
  return {};
}

// A value that opens a container of the kind `open`.
inline bool JsonReader::begin_container(char open, const char* not_this_kind) {
  if (!take_value()) [[unlikely]] {
    return false;
  }
  if (text_[position_] != open) [[unlikely]] {
    return set_error(not_this_kind, position_);
  }
  ++position_;
  open_.push_back(open);
  first_in_container_ = true;
  return true;
}

// Up to the next element or member of the innermost container, past its
// separator, or past the container's end.
inline JsonReader::Entry JsonReader::next_entry(const ContainerTexts& texts) noexcept {
  const auto failed = [this](const char* message) {
    set_error(message, position_);
    return Entry::Failed;
  };
  if (open_.empty() || open_.back() != texts.open) [[unlikely]] {
    return failed(texts.not_inside);
  }
  if (value_expected_) [[unlikely]] {
    return failed(texts.not_read);
  }
  skip_whitespace();
  if (position_ >= text_.size()) [[unlikely]] {
    return failed(texts.unterminated);
  }
  const char c = text_[position_];
  if (c == texts.close) {
    ++position_;
    open_.pop_back();
    first_in_container_ = false;
    return Entry::Ended;
  }
  if (!first_in_container_) {
    if (c != ',') [[unlikely]] {
      return failed(texts.no_separator);
    }
    ++position_;
  }
  return Entry::Next;
}

// The separator (unless first), the name exactly, and the colon, taken
// whole or not at all. `name` has no byte that would need escaping, so the
// matching bytes form a valid string. Compact text is tried first, then the
// same with the blanks JSON allows around the separator, name and colon.
inline bool JsonReader::take_member(std::string_view name) noexcept {
  if (name.empty() || value_expected_ || open_.empty() || open_.back() != '{') {
    return false;
  }
  if (take_member_text(name, false)) return true;
  // A wrong guess in compact text is settled: only blanks give a second try.
  const char* p = text_.data() + position_;
  const char* const end = text_.data() + text_.size();
  if (p != end && !first_in_container_ && *p == ',') ++p;
  return p != end && detail::is_space(*p) && take_member_text(name, true);
}

// The tests that take_member_text makes of compact text, on the run that
// holds them all: the same bytes are taken, and a run cut by the end of the
// text held now is left to next_member() as take_member_text leaves it.
[[gnu::always_inline]] inline bool JsonReader::take_member_run(std::string_view run) noexcept {
  if (value_expected_ || open_.empty() || open_.back() != '{') return false;
  const std::size_t comma = first_in_container_ ? 1 : 0;
  const std::size_t size = run.size() - comma;
  if (text_.size() - position_ < size ||
      !detail::same_bytes(text_.data() + position_, run.data() + comma, size)) {
    return false;
  }
  position_ += size;
  first_in_container_ = false;
  value_expected_ = true;
  return true;
}

inline bool JsonReader::take_object_start() { return take_container_start('{'); }

inline bool JsonReader::take_array_start() { return take_container_start('['); }

// begin_container without an error: the container is taken only when its
// opening byte is due right after the blanks.
inline bool JsonReader::take_container_start(char open) {
  skip_whitespace();
  if (!value_expected_ || position_ >= text_.size() || text_[position_] != open) return false;
  ++position_;
  open_.push_back(open);
  first_in_container_ = true;
  value_expected_ = false;
  return true;
}

inline JsonReader::ElementStep JsonReader::take_element_step() noexcept {
  if (value_expected_ || open_.empty() || open_.back() != '[' || position_ >= text_.size()) {
    return ElementStep::Unsettled;
  }
  const char c = text_[position_];
  if (c == ']') {
    ++position_;
    open_.pop_back();
    first_in_container_ = false;
    return ElementStep::Ended;
  }
  if (first_in_container_) {
    if (detail::is_space(c)) return ElementStep::Unsettled;
  } else {
    if (c != ',') return ElementStep::Unsettled;
    ++position_;
  }
  first_in_container_ = false;
  value_expected_ = true;
  return ElementStep::Next;
}

inline bool JsonReader::take_object_end() noexcept {
  if (value_expected_ || open_.empty() || open_.back() != '{' || position_ >= text_.size() ||
      text_[position_] != '}') {
    return false;
  }
  ++position_;
  open_.pop_back();
  first_in_container_ = false;
  return true;
}

inline bool JsonReader::take_member_text(std::string_view name, bool blanks) noexcept {
  const char* const end = text_.data() + text_.size();
  const char* p = text_.data() + position_;
  if (!first_in_container_) {
    if (blanks) p = detail::skip_blanks(p, end);
    if (p == end || *p != ',') return false;
    ++p;
  }
  if (blanks) p = detail::skip_blanks(p, end);
  const std::size_t quoted = name.size() + 2;
  if (static_cast<std::size_t>(end - p) <= quoted || p[0] != '"' || p[quoted - 1] != '"' ||
      (!blanks && p[quoted] != ':') || !detail::same_bytes(p + 1, name.data(), name.size())) {
    return false;
  }
  p += quoted;
  if (blanks) {
    p = detail::skip_blanks(p, end);
    if (p == end || *p != ':') return false;
  }
  position_ = static_cast<std::size_t>(p + 1 - text_.data());
  first_in_container_ = false;
  value_expected_ = true;
  return true;
}

}  // namespace valmora::json
