#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "valmora/json/json_record_layout.hpp"
#include "valmora/json/json_text_appender.hpp"

// Writing records described by a RecordLayout as compact JSON text: every
// member under its answer name, in ascending byte order of the names, an
// absent optional as null. The text is exactly what writing the record's
// JSON value tree would give, without building the tree.
namespace valmora::json {

template <LaidOutRecord Record>
void write_record(JsonTextAppender& out, const Record& record);

namespace detail {

// `{"name":` for the first member in answer order, `,"name":` for the others,
// made at compile time so that each is one fixed-size copy.
template <class Record, std::size_t I, bool First>
constexpr auto member_prefix() {
  constexpr std::string_view name = kMember<Record, I>.answer_name;
  std::array<char, name.size() + 4> prefix{};
  prefix[0] = First ? '{' : ',';
  prefix[1] = '"';
  for (std::size_t i = 0; i < name.size(); ++i) prefix[i + 2] = name[i];
  prefix[name.size() + 2] = '"';
  prefix[name.size() + 3] = ':';
  return prefix;
}

template <class Record, std::size_t I, bool First>
inline constexpr auto kMemberPrefix = member_prefix<Record, I, First>();

template <class T>
void write_field(JsonTextAppender& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    out.string(value);
  } else if constexpr (std::is_same_v<T, double>) {
    out.number(value);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    out.integer(value);
  } else if constexpr (kIsOptional<T>) {
    if (value) {
      write_field(out, *value);
    } else {
      out.raw("null");
    }
  } else if constexpr (kIsList<T>) {
    out.raw("[");
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out.raw(",");
      write_field(out, value[i]);
    }
    out.raw("]");
  } else {
    static_assert(LaidOutRecord<T>, "a field type the record writer does not know");
    write_record(out, value);
  }
}

// No member's value is written by the caller.
inline constexpr std::size_t kNoReplacedMember = static_cast<std::size_t>(-1);

// Writes the member at I: its name, then its value, or for the member at
// Replaced what `write_value` writes.
template <class Record, std::size_t I, bool First, std::size_t Replaced, class WriteValue>
void write_member(JsonTextAppender& out, const Record& record, WriteValue& write_value) {
  constexpr const auto& prefix = kMemberPrefix<Record, I, First>;
  out.raw(std::string_view(prefix.data(), prefix.size()));
  if constexpr (I == Replaced) {
    write_value(out);
  } else {
    write_field(out, record.*kMember<Record, I>.field);
  }
}

// Its own walk of the table: in answer order, from a record's fields.
template <class Record, std::size_t Replaced, class WriteValue>
void write_members(JsonTextAppender& out, const Record& record, WriteValue& write_value) {
  constexpr const auto& order = kAnswerOrder<Record>;
  static_assert(!order.empty(), "a record has members");
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (write_member<Record, order[K], K == 0, Replaced>(out, record, write_value), ...);
  }
  (std::make_index_sequence<order.size()>{});
  out.raw("}");
}

}  // namespace detail

template <LaidOutRecord Record>
void write_record(JsonTextAppender& out, const Record& record) {
  const auto no_value = [](JsonTextAppender& /*out*/) {};
  detail::write_members<Record, detail::kNoReplacedMember>(out, record, no_value);
}

// Writes `record` as write_record does, except that the value of its member
// at `Replaced` (an index in its layout) is what `write_value(out)` writes:
// a value whose text was made elsewhere goes in its place.
template <LaidOutRecord Record, std::size_t Replaced, class WriteValue>
void write_record_with(JsonTextAppender& out, const Record& record, WriteValue write_value) {
  static_assert(Replaced < detail::kMemberCount<Record>, "a member of the record");
  detail::write_members<Record, Replaced>(out, record, write_value);
}

// A list of records as a JSON array.
template <LaidOutRecord Record>
void write_records(JsonTextAppender& out, const std::vector<Record>& records) {
  detail::write_field(out, records);
}

// The same texts appended to a string.
template <LaidOutRecord Record>
void write_record(std::string& out, const Record& record) {
  JsonTextAppender appender(out);
  write_record(appender, record);
  appender.flush();
}

template <LaidOutRecord Record>
void write_records(std::string& out, const std::vector<Record>& records) {
  JsonTextAppender appender(out);
  write_records(appender, records);
  appender.flush();
}

}  // namespace valmora::json
