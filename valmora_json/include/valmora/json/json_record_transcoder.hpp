#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "valmora/json/json_member_selection.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_layout.hpp"
#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_record_scratch.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/json/plain_scalar_text.hpp"

// Reading a record described by a RecordLayout as read_record reads it and
// writing, instead of the record, the text that write_record gives of it:
// no record is built. The values of an object's members are written as they
// come, in the remote's order, one after another; once the object has ended
// they are put in answer order, with the text of the default value for each
// member left out. A string of plain ASCII, and a number whose text the
// writer would give from the same digits, are copied from the body without
// the reader's scan; any other value goes through the reader. The same
// bodies are accepted and refused as by read_record (only the texts of the
// errors may differ). A MemberSelection may name the members written, at
// every depth; the members it leaves out are read all the same.
namespace valmora::json {

namespace detail {

// The value type of an optional field.
template <class T>
using OptionalValue = std::remove_reference_t<decltype(std::declval<T&>().emplace())>;

template <LaidOutRecord Record>
bool transcode_record_into(RecordReader& context, JsonTextAppender& out);
template <LaidOutRecord Record>
bool transcode_selected_record_into(RecordReader& context, JsonTextAppender& out,
                                    const MemberSelection& selection);

// Writes a string's text as write_json_string would.
inline void write_string_text(JsonTextAppender& out, std::string_view text, bool escaped) {
  if (escaped) {
    out.string(text);
  } else {
    out.quoted(text);  // unescaped, a string holds nothing that the writer escapes
  }
}

// Writes a number's text as write_json_double writes its value.
inline void write_number_text(JsonTextAppender& out, std::string_view text, double value) {
  switch (written_form_of_number(text)) {
    case NumberTextForm::AsIs:
      out.raw(text);
      return;
    case NumberTextForm::WithPointZero:
      out.raw(text);
      out.raw(".0");
      return;
    case NumberTextForm::Other:
      break;
  }
  out.number(value);
}

// A list's text, each element's written by `transcode_element()`.
template <class TranscodeElement>
bool transcode_list(RecordReader& context, JsonTextAppender& out,
                    TranscodeElement transcode_element) {
  using Step = JsonReader::ElementStep;
  JsonReader& reader = context.reader;
  if (!reader.take_array_start() && !context.succeeded(reader.begin_array())) return false;
  out.raw("[");
  for (bool first = true;; first = false) {
    Step step = reader.take_element_step();
    if (step == Step::Unsettled) {
      auto more = reader.next_element();
      if (!more) return context.succeeded(std::move(more));
      step = *more ? Step::Next : Step::Ended;
    }
    if (step == Step::Ended) break;
    if (!first) out.raw(",");
    if (!transcode_element()) return false;
  }
  out.raw("]");
  return true;
}

// The scalars whose common texts are copied as they stand (plain_scalar_text.hpp).
template <class T>
inline constexpr bool kIsPlainScalar = std::is_same_v<T, std::string> || std::is_same_v<T, double>;

// A string or number value read through the reader, and its text written.
template <class T>
bool transcode_scalar(RecordReader& context, JsonTextAppender& out) {
  JsonReader& reader = context.reader;
  if constexpr (std::is_same_v<T, std::string>) {
    bool escaped = false;
    auto text = reader.read_string_view(escaped);
    if (!text) return context.succeeded(std::move(text));
    write_string_text(out, *text, escaped);
    return true;
  } else {
    static_assert(std::is_same_v<T, double>);
    std::string_view text;
    auto number = reader.read_double(text);
    if (!number) return context.succeeded(std::move(number));
    write_number_text(out, text, *number);
    return true;
  }
}

// The value at the start of `due` (the reader's due_value_text()) when its
// text is written as it stands, or mostly so: copied, and the reader moved
// past it. False, with nothing done, for any other text.
template <class T>
bool copy_plain_scalar(JsonReader& reader, std::string_view due, JsonTextAppender& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::size_t size = plain_string_size(due);
    if (size == 0) return false;
    out.raw_prefix(due, size);
    reader.value_was_read(size);
  } else {
    static_assert(std::is_same_v<T, double>);
    const PlainNumberText number = plain_number_text(due);
    if (number.size == 0) return false;
    out.raw_prefix(due, number.kept);
    if (number.point_zero) out.raw(".0");
    reader.value_was_read(number.size);
  }
  return true;
}

template <class T>
bool transcode_field(RecordReader& context, JsonTextAppender& out) {
  JsonReader& reader = context.reader;
  if constexpr (kIsPlainScalar<T>) {
    return copy_plain_scalar<T>(reader, reader.due_value_text(), out) ||
           transcode_scalar<T>(context, out);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    std::uint64_t number = 0;
    if (!read_unsigned(context, number)) return false;
    out.integer(number);
    return true;
  } else if constexpr (kIsOptional<T>) {
    if constexpr (kIsPlainScalar<OptionalValue<T>>) {
      // null, a plain value, or else the reader's own reading, settled from
      // one look at the due text (take_null() would find no null either).
      const std::string_view due = reader.due_value_text();
      if (due.starts_with("null")) {
        reader.value_was_read(4);
        out.raw("null");
        return true;
      }
      return copy_plain_scalar<OptionalValue<T>>(reader, due, out) ||
             transcode_scalar<OptionalValue<T>>(context, out);
    } else {
      if (reader.take_null()) {
        out.raw("null");
        return true;
      }
      return transcode_field<OptionalValue<T>>(context, out);
    }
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
bool transcode_selected_field(RecordReader& context, JsonTextAppender& out,
                              const MemberSelection& selection) {
  if (selection.whole) return transcode_field<T>(context, out);
  if constexpr (kIsOptional<T>) {
    if (context.reader.take_null()) {
      out.raw("null");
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
bool transcode_member(RecordReader& context, JsonTextAppender& out) {
  static_assert(kMember<Record, I>.read == nullptr,
                "a member with a reader of its own is not transcoded");
  return transcode_field<FieldType<Record, I>>(context, out);
}

// transcode_member for a record of which `selection` keeps a part: a member
// it leaves out is read all the same (so that the same bodies fail), and
// its text is not written.
template <class Record, std::size_t I>
bool transcode_selected_member(RecordReader& context, JsonTextAppender& out,
                               const MemberSelection& selection) {
  const bool kept = (selection.kept & (std::uint32_t{1} << I)) != 0;
  if (!kept) return transcode_member<Record, I>(context, out);
  return transcode_selected_field<FieldType<Record, I>>(context, out, selection.inside[I]);
}

// A text kept from record to record gives its room back once it has grown
// beyond this (for a member of many megabytes).
inline constexpr std::size_t kKeptTextRoom = std::size_t{1} << 20;

// The text that a record being transcoded writes its members' values in,
// one for each depth of nesting, kept in the reader's scratch from record
// to record so that its room is reused.
class MemberValuesAtDepth {
 public:
  explicit MemberValuesAtDepth(RecordScratch& scratch)
      : scratch_(scratch), values_(scratch.member_values_at(scratch.transcode_depth++)) {
    values_.out.clear();
  }
  MemberValuesAtDepth(const MemberValuesAtDepth&) = delete;
  MemberValuesAtDepth& operator=(const MemberValuesAtDepth&) = delete;
  ~MemberValuesAtDepth() {
    --scratch_.transcode_depth;
    if (values_.text.capacity() > kKeptTextRoom) values_.text = std::string();
  }

  JsonTextAppender& out() noexcept { return values_.out; }
  // The text written so far: while it is all buffered (a record's values
  // mostly are), it is read there instead of being copied first.
  std::string_view text() {
    if (values_.text.empty()) return values_.out.buffered();
    values_.out.flush();
    return values_.text;
  }

 private:
  RecordScratch& scratch_;
  MemberValuesText& values_;
};

// The members of one Record read so far: where each one's value text lies.
template <class Record>
struct GatheredMembers {
  struct Span {
    std::size_t begin;
    std::size_t end;
  };

  explicit GatheredMembers(RecordScratch& scratch) : texts(scratch) {}

  MemberValuesAtDepth texts;
  // Left unset: only the spans of members in `present` are read, and
  // zeroing them all for every record costs more than the rest of its setup.
  std::array<Span, kMemberCount<Record>> spans;
  std::uint32_t present = 0;  // one bit per member read

  // `index` is a std::size_t or a std::integral_constant (read_record_by).
  template <class Index>
  bool read(Index index, RecordReader& context) {
    return read_by(index, [&](auto member, JsonTextAppender& text) {
      return transcode_member<Record, member()>(context, text);
    });
  }

  // read() for a record of which `selection` keeps a part.
  template <class Index>
  bool read_selected(Index index, RecordReader& context, const MemberSelection& selection) {
    return read_by(index, [&](auto member, JsonTextAppender& text) {
      return transcode_selected_member<Record, member()>(context, text, selection);
    });
  }

  // Writes the value of the member at `index` by `transcode(member, text)`
  // and keeps where its text lies.
  template <class Index, class Transcode>
  bool read_by(Index index, Transcode transcode) {
    JsonTextAppender& text = texts.out();
    const std::size_t begin = text.size();
    const bool read =
        call_member_at<Record>(index, [&](auto member) { return transcode(member, text); });
    const std::size_t at = index;
    spans[at] = Span{begin, text.size()};
    present |= std::uint32_t{1} << at;
    return read;
  }

  // In line, as g++ leaves some of a large record's members out of line:
  // the prefix is then no longer a copy of a known size.
  template <std::size_t I, bool First>
  [[gnu::always_inline]] void write_member(JsonTextAppender& out, std::string_view values) {
    constexpr const auto& prefix = kMemberPrefix<Record, I, First>;
    out.raw(std::string_view(prefix.data(), prefix.size()));
    if (present & (std::uint32_t{1} << I)) {
      const Span span = spans[I];
      out.raw(std::string_view(values.data() + span.begin, span.end - span.begin));
    } else {
      out.raw(left_out_value_text<Record, I>());
    }
  }

  // Its own walk of the table: in answer order, from value texts, with no record.
  void write_in_answer_order(JsonTextAppender& out) {
    constexpr const auto& order = kAnswerOrder<Record>;
    const std::string_view values = texts.text();
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (write_member<order[K], K == 0>(out, values), ...);
    }
    (std::make_index_sequence<order.size()>{});
    out.raw("}");
  }

  // Apart from write_in_answer_order, so that a whole record is not tested per member.
  // The members that `kept` has a bit of, in answer order.
  void write_kept_in_answer_order(JsonTextAppender& out, std::uint32_t kept) {
    constexpr const auto& order = kAnswerOrder<Record>;
    const std::string_view values = texts.text();
    bool first = true;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      (write_kept_member<order[K]>(out, values, kept, first), ...);
    }
    (std::make_index_sequence<order.size()>{});
    if (first) out.raw("{");
    out.raw("}");
  }

  template <std::size_t I>
  void write_kept_member(JsonTextAppender& out, std::string_view values, std::uint32_t kept,
                         bool& first) {
    if ((kept & (std::uint32_t{1} << I)) == 0) return;
    if (first) {
      write_member<I, true>(out, values);
    } else {
      write_member<I, false>(out, values);
    }
    first = false;
  }
};

template <LaidOutRecord Record>
bool transcode_record_into(RecordReader& context, JsonTextAppender& out) {
  GatheredMembers<Record> members(context.scratch);
  if (!read_record_by<Record>(context, [&](auto index) { return members.read(index, context); })) {
    return false;
  }
  members.write_in_answer_order(out);
  return true;
}

template <LaidOutRecord Record>
bool transcode_selected_record_into(RecordReader& context, JsonTextAppender& out,
                                    const MemberSelection& selection) {
  GatheredMembers<Record> members(context.scratch);
  if (!read_record_by<Record>(
          context, [&](auto index) { return members.read_selected(index, context, selection); })) {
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
  JsonTextAppender text(out);
  const bool read = detail::transcode_record_into<Record>(context, text);
  text.flush();
  return read;
}

// transcode_record with only the members that `selection` (a selection of
// Record) keeps written.
template <LaidOutRecord Record>
bool transcode_record(RecordReader& context, std::string& out, const MemberSelection& selection) {
  JsonTextAppender text(out);
  const bool read = detail::transcode_selected_field<Record>(context, text, selection);
  text.flush();
  return read;
}

}  // namespace valmora::json
