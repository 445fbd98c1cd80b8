#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "valmora/json/json_member_selection.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_layout.hpp"
#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/json_writer.hpp"

// Reading a record described by a RecordLayout as read_record reads it and
// writing, instead of the record, the text that write_record gives of it:
// no record is built. The values of an object's members are written as they
// come, in the remote's order, one after another; once the object has ended
// they are put in answer order, with the text of the default value for each
// member left out. A string without escapes, and a number whose text the
// writer would give back unchanged, are copied as they stand. The same
// bodies are accepted and refused as by read_record (only the texts of the
// errors may differ). A MemberSelection may name the members written, at
// every depth; the members it leaves out are read all the same.
namespace valmora::json {

namespace detail {

// A text grown at its end by many small appends, each one check of the
// room and one copy: std::string::append does more for each.
class GrowingText {
 public:
  std::size_t size() const noexcept { return size_; }
  std::string_view view(std::size_t begin, std::size_t end) const noexcept {
    return {data_.get() + begin, end - begin};
  }
  void clear() noexcept { size_ = 0; }
  std::size_t capacity() const noexcept { return capacity_; }
  void give_back_room() noexcept {
    data_.reset();
    size_ = 0;
    capacity_ = 0;
  }

  // Inlined, so that a copy of a fixed size (a member's name) is a few moves.
  [[gnu::always_inline]] void append(const char* bytes, std::size_t count) {
    std::memcpy(room(count), bytes, count);
    size_ += count;
  }
  [[gnu::always_inline]] void append(std::string_view text) { append(text.data(), text.size()); }
  [[gnu::always_inline]] void push_back(char c) {
    *room(1) = c;
    ++size_;
  }
  // Room for `count` more bytes at the end; commit() counts those written.
  [[gnu::always_inline]] char* room(std::size_t count) {
    if (count > capacity_ - size_) grow(count);
    return data_.get() + size_;
  }
  void commit(std::size_t count) noexcept { size_ += count; }

 private:
  void grow(std::size_t count) {
    constexpr std::size_t kLeastRoom = 1024;
    const std::size_t capacity = std::max({2 * capacity_, size_ + count, kLeastRoom});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The value type of an optional field.
template <class T>
using OptionalValue = std::remove_reference_t<decltype(std::declval<T&>().emplace())>;

template <LaidOutRecord Record>
bool transcode_record_into(RecordReader& context, GrowingText& out);
template <LaidOutRecord Record>
bool transcode_selected_record_into(RecordReader& context, GrowingText& out,
                                    const MemberSelection& selection);

// Writes a string's text as write_json_string would.
inline void write_string_text(GrowingText& out, std::string_view text, bool escaped) {
  if (!escaped) {
    // Unescaped, a string holds nothing that the writer escapes.
    char* const first = out.room(text.size() + 2);
    first[0] = '"';
    std::memcpy(first + 1, text.data(), text.size());
    first[text.size() + 1] = '"';
    out.commit(text.size() + 2);
    return;
  }
  thread_local std::string written;
  written.clear();
  write_json_string(written, text);
  out.append(written);
}

// Writes a number's text as write_json_double writes its value.
inline void write_number_text(GrowingText& out, std::string_view text, double value) {
  switch (written_form_of_number(text)) {
    case NumberTextForm::AsIs:
      out.append(text);
      return;
    case NumberTextForm::WithPointZero:
      out.append(text);
      out.append(".0", 2);
      return;
    case NumberTextForm::Other:
      break;
  }
  char* const first = out.room(kMaxJsonDoubleSize);
  out.commit(static_cast<std::size_t>(format_json_double_to(first, value) - first));
}

// A list's text, each element's written by `transcode_element()`.
template <class TranscodeElement>
bool transcode_list(RecordReader& context, GrowingText& out, TranscodeElement transcode_element) {
  JsonReader& reader = context.reader;
  if (!context.succeeded(reader.begin_array())) return false;
  out.push_back('[');
  for (bool first = true;; first = false) {
    auto more = reader.next_element();
    if (!more) return context.succeeded(std::move(more));
    if (!*more) break;
    if (!first) out.push_back(',');
    if (!transcode_element()) return false;
  }
  out.push_back(']');
  return true;
}

template <class T>
bool transcode_field(RecordReader& context, GrowingText& out) {
  JsonReader& reader = context.reader;
  if constexpr (std::is_same_v<T, std::string>) {
    bool escaped = false;
    auto text = reader.read_string_view(escaped);
    if (!text) return context.succeeded(std::move(text));
    write_string_text(out, *text, escaped);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    std::string_view text;
    auto number = reader.read_double(text);
    if (!number) return context.succeeded(std::move(number));
    write_number_text(out, text, *number);
    return true;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    std::uint64_t number = 0;
    if (!read_unsigned(context, number)) return false;
    constexpr std::size_t kMostDigits = 20;
    char* const first = out.room(kMostDigits);
    out.commit(
        static_cast<std::size_t>(std::to_chars(first, first + kMostDigits, number).ptr - first));
    return true;
  } else if constexpr (kIsOptional<T>) {
    if (reader.take_null()) {
      out.append("null", 4);
      return true;
    }
    return transcode_field<OptionalValue<T>>(context, out);
  } else if constexpr (kIsList<T>) {
    return transcode_list(context, out,
                          [&] { return transcode_field<typename T::value_type>(context, out); });
  } else {
    static_assert(LaidOutRecord<T>, "a field type the record transcoder does not know");
    return transcode_record_into<T>(context, out);
  }
}

// transcode_field with only the part that `selection` keeps written: of a
// record, of each record of a list, or of an optional record.
template <class T>
bool transcode_selected_field(RecordReader& context, GrowingText& out,
                              const MemberSelection& selection) {
  if (selection.whole) return transcode_field<T>(context, out);
  if constexpr (kIsOptional<T>) {
    if (context.reader.take_null()) {
      out.append("null", 4);
      return true;
    }
    return transcode_selected_field<OptionalValue<T>>(context, out, selection);
  } else if constexpr (kIsList<T>) {
    return transcode_list(context, out, [&] {
      return transcode_selected_field<typename T::value_type>(context, out, selection);
    });
  } else if constexpr (LaidOutRecord<T>) {
    return transcode_selected_record_into<T>(context, out, selection);
  } else {
    return transcode_field<T>(context, out);  // only a record has parts
  }
}

// The text of member I's value when it is left out: what the writer writes
// for a default value.
template <class Record, std::size_t I>
const std::string& left_out_value_text() {
  static const std::string text = [] {
    std::string written;
    JsonTextAppender out(written);
    write_field(out, FieldType<Record, I>{});
    out.flush();
    return written;
  }();
  return text;
}

template <class Record, std::size_t I>
bool transcode_member(RecordReader& context, GrowingText& out) {
  static_assert(kMember<Record, I>.read == nullptr,
                "a member with a reader of its own is not transcoded");
  return transcode_field<FieldType<Record, I>>(context, out);
}

// transcode_member for a record of which `selection` keeps a part: a member
// it leaves out is read all the same (so that the same bodies fail), and
// its text is not written.
template <class Record, std::size_t I>
bool transcode_selected_member(RecordReader& context, GrowingText& out,
                               const MemberSelection& selection) {
  const bool kept = (selection.kept & (std::uint32_t{1} << I)) != 0;
  if (!kept) return transcode_member<Record, I>(context, out);
  return transcode_selected_field<FieldType<Record, I>>(context, out, selection.inside[I]);
}

// A text kept from record to record gives its room back once it has grown
// beyond this (for a member of many megabytes).
inline constexpr std::size_t kKeptTextRoom = std::size_t{1} << 20;

// The texts that records being transcoded write their members' values in,
// one for each depth of nesting, kept from record to record so that their
// room is reused.
class MemberTexts {
 public:
  MemberTexts() : text_(text_at(depth()++)) { text_.clear(); }
  MemberTexts(const MemberTexts&) = delete;
  MemberTexts& operator=(const MemberTexts&) = delete;
  ~MemberTexts() {
    --depth();
    if (text_.capacity() > kKeptTextRoom) text_.give_back_room();
  }

  GrowingText& text() noexcept { return text_; }

 private:
  static std::size_t& depth() {
    thread_local std::size_t depth = 0;
    return depth;
  }
  // A deque, so that a text stays where it is while deeper ones are added.
  static GrowingText& text_at(std::size_t depth) {
    thread_local std::deque<GrowingText> texts;
    while (texts.size() <= depth) texts.emplace_back();
    return texts[depth];
  }

  GrowingText& text_;
};

// The members of one Record read so far: where each one's value text lies.
template <class Record>
struct GatheredMembers {
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  MemberTexts texts;
  std::array<Span, kMemberCount<Record>> spans{};
  std::uint32_t present = 0;  // one bit per member read

  bool read(std::size_t index, RecordReader& context) {
    GrowingText& text = texts.text();
    const std::size_t begin = text.size();
    const bool read = [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool done = false;
      (void)((index == I && (done = transcode_member<Record, I>(context, text), true)) || ...);
      return done;
    }
    (std::make_index_sequence<kMemberCount<Record>>{});
    spans[index] = Span{begin, text.size()};
    present |= std::uint32_t{1} << index;
    return read;
  }

  // read() for a record of which `selection` keeps a part.
  bool read_selected(std::size_t index, RecordReader& context, const MemberSelection& selection) {
    GrowingText& text = texts.text();
    const std::size_t begin = text.size();
    const bool read = [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool done = false;
      (void)((index == I &&
              (done = transcode_selected_member<Record, I>(context, text, selection), true)) ||
             ...);
      return done;
    }
    (std::make_index_sequence<kMemberCount<Record>>{});
    spans[index] = Span{begin, text.size()};
    present |= std::uint32_t{1} << index;
    return read;
  }

  template <std::size_t I, bool First>
  void write_member(GrowingText& out) {
    constexpr const auto& prefix = kMemberPrefix<Record, I, First>;
    out.append(prefix.data(), prefix.size());
    if (present & (std::uint32_t{1} << I)) {
      const Span span = spans[I];
      out.append(texts.text().view(span.begin, span.end));
    } else {
      out.append(left_out_value_text<Record, I>());
    }
  }

  void write_in_answer_order(GrowingText& out) {
    constexpr const auto& order = kAnswerOrder<Record>;
    [&]<std::size_t... K>(std::index_sequence<K...>) { (write_member<order[K], K == 0>(out), ...); }
    (std::make_index_sequence<order.size()>{});
    out.push_back('}');
  }

  // The members that `kept` has a bit of, in answer order.
  void write_kept_in_answer_order(GrowingText& out, std::uint32_t kept) {
    constexpr const auto& order = kAnswerOrder<Record>;
    bool first = true;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (write_kept_member<order[K]>(out, kept, first), ...);
    }
    (std::make_index_sequence<order.size()>{});
    if (first) out.push_back('{');
    out.push_back('}');
  }

  template <std::size_t I>
  void write_kept_member(GrowingText& out, std::uint32_t kept, bool& first) {
    if ((kept & (std::uint32_t{1} << I)) == 0) return;
    if (first) {
      write_member<I, true>(out);
    } else {
      write_member<I, false>(out);
    }
    first = false;
  }
};

template <LaidOutRecord Record>
bool transcode_record_into(RecordReader& context, GrowingText& out) {
  GatheredMembers<Record> members;
  if (!read_record_by<Record>(context,
                              [&](std::size_t index) { return members.read(index, context); })) {
    return false;
  }
  members.write_in_answer_order(out);
  return true;
}

template <LaidOutRecord Record>
bool transcode_selected_record_into(RecordReader& context, GrowingText& out,
                                    const MemberSelection& selection) {
  GatheredMembers<Record> members;
  if (!read_record_by<Record>(context, [&](std::size_t index) {
        return members.read_selected(index, context, selection);
      })) {
    return false;
  }
  members.write_kept_in_answer_order(out, selection.kept);
  return true;
}

}  // namespace detail

// Reads one record as read_record does and appends the text that
// write_record gives of it to `out`.
template <LaidOutRecord Record>
bool transcode_record(RecordReader& context, std::string& out) {
  thread_local detail::GrowingText text;
  text.clear();
  const bool read = detail::transcode_record_into<Record>(context, text);
  if (read) out.append(text.view(0, text.size()));
  if (text.capacity() > detail::kKeptTextRoom) text.give_back_room();
  return read;
}

// transcode_record with only the members that `selection` (a selection of
// Record) keeps written.
template <LaidOutRecord Record>
bool transcode_record(RecordReader& context, std::string& out, const MemberSelection& selection) {
  thread_local detail::GrowingText text;
  text.clear();
  const bool read = detail::transcode_selected_field<Record>(context, text, selection);
  if (read) out.append(text.view(0, text.size()));
  if (text.capacity() > detail::kKeptTextRoom) text.give_back_room();
  return read;
}

}  // namespace valmora::json
