#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_layout.hpp"

// Reading records described by a RecordLayout straight from the JSON text,
// in one pass: each record in object form (members in any order, unknown
// ones validated and skipped, duplicates refused) or in positional form (an
// array of the member values in table order), at every level. Only the
// fixed record shape is recursed along; skipped values are read without
// recursion. Any fault fails the whole body; the error says what and where,
// for diagnostics only. A member with a reader of its own (member_read_by)
// is read by it, whatever its type.
//
// Field types: std::string, double (any number form), std::uint64_t (a
// non-negative integer without fraction or exponent), std::optional of those
// and OptionalNumber (null or a missing member is absence), std::vector of
// strings or records, and records. A null is refused everywhere but in an
// optional.
namespace valmora::json {

// The reader of one body and its first error. Readers return true, or false
// once the error is recorded: plain bools keep the many small calls per
// record free of Result values.
struct RecordReader {
  explicit RecordReader(std::string_view body) noexcept : reader(body) {}

  bool failed(std::string message) {
    error = JsonError{std::move(message), reader.offset()};
    return false;
  }
  // True when a reader call succeeded; otherwise its error is recorded.
  template <class T>
  bool succeeded(Result<T, JsonError>&& result) {
    if (result) [[likely]] {
      return true;
    }
    error = std::move(result).error();
    return false;
  }

  JsonReader reader;
  JsonError error;
};

template <LaidOutRecord Record>
bool read_record(RecordReader& context, Record& out);

namespace detail {

// The list in which elements of Record lists are gathered, one per type and
// thread, kept empty between uses so only its capacity stays.
template <class Record>
std::vector<Record>& scratch_list() {
  thread_local std::vector<Record> scratch;
  return scratch;
}

template <class T>
bool read_field(RecordReader& context, T& out);

// Reads array elements with `read_element(context)` until the array ends.
template <class ReadElement>
bool read_elements(RecordReader& context, ReadElement read_element) {
  JsonReader& reader = context.reader;
  if (!context.succeeded(reader.begin_array())) return false;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return context.succeeded(std::move(more));
    if (!*more) return true;
    if (!read_element(context)) return false;
  }
}

template <class Element>
bool read_list_in_place(RecordReader& context, std::vector<Element>& out) {
  return read_elements(context,
                       [&out](RecordReader& c) { return read_field(c, out.emplace_back()); });
}

template <class Record>
bool read_gathered_list(RecordReader& context, std::vector<Record>& out) {
  std::vector<Record>& scratch = scratch_list<Record>();
  const std::size_t first = scratch.size();  // a list inside an element gathers after it
  const bool read = read_elements(
      context, [&scratch](RecordReader& c) { return read_field(c, scratch.emplace_back()); });
  const auto begin = scratch.begin() + static_cast<std::ptrdiff_t>(first);
  if (read) out.assign(std::make_move_iterator(begin), std::make_move_iterator(scratch.end()));
  scratch.erase(begin, scratch.end());
  return read;
}

template <class T>
bool read_field(RecordReader& context, T& out) {
  JsonReader& reader = context.reader;
  if constexpr (std::is_same_v<T, std::string>) {
    return context.succeeded(reader.read_string(out));
  } else if constexpr (std::is_same_v<T, double>) {
    auto number = reader.read_double();
    if (!number) return context.succeeded(std::move(number));
    out = *number;
    return true;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    auto number = reader.read_number();
    if (!number) return context.succeeded(std::move(number));
    if (number->kind != JsonNumber::Kind::Unsigned) {
      return context.failed("expected an unsigned 64-bit integer");
    }
    out = number->unsigned_value;
    return true;
  } else if constexpr (kIsOptional<T>) {
    return reader.take_null() || read_field(context, out.emplace());
  } else if constexpr (kIsList<T>) {
    if constexpr (LaidOutRecord<typename T::value_type>) {
      return read_gathered_list(context, out);
    } else {
      return read_list_in_place(context, out);
    }
  } else {
    static_assert(LaidOutRecord<T>, "a field type the record reader does not know");
    return read_record(context, out);
  }
}

// How one member of Record is found and read.
template <class Record>
struct MemberRule {
  std::string_view name;
  Presence presence;
  bool (*read)(RecordReader& context, Record& out);
};

template <class Record, std::size_t I>
bool read_member(RecordReader& context, Record& out) {
  constexpr const auto& member = kMember<Record, I>;
  if constexpr (member.read != nullptr) {
    return member.read(context, out.*member.field);
  } else if constexpr (member.list_reading == ListReading::InPlace) {
    return read_list_in_place(context, out.*member.field);
  } else {
    return read_field(context, out.*member.field);
  }
}

template <class Record, std::size_t... I>
constexpr std::array<MemberRule<Record>, sizeof...(I)> member_rules(
    std::index_sequence<I...> /*members*/) {
  return {{MemberRule<Record>{kMember<Record, I>.wire_name, kMember<Record, I>.presence,
                              &read_member<Record, I>}...}};
}

template <class Record>
inline constexpr auto kMemberRules =
    member_rules<Record>(std::make_index_sequence<kMemberCount<Record>>{});

// The index of the rule named `name`, or N. The search starts at the
// member that was guessed to come next.
template <class Record, std::size_t N>
std::size_t find_rule(const std::array<MemberRule<Record>, N>& rules, std::string_view name,
                      std::size_t start) {
  for (std::size_t tried = 0; tried < N; ++tried) {
    const std::size_t index = start + tried < N ? start + tried : start + tried - N;
    if (rules[index].name == name) return index;
  }
  return N;
}

// The first guess of which member follows which: table order.
template <std::size_t N>
constexpr std::array<std::uint8_t, N + 1> table_order_follow() {
  std::array<std::uint8_t, N + 1> follow{};
  for (std::size_t i = 0; i < N; ++i) follow[i] = static_cast<std::uint8_t>(i + 1 < N ? i + 1 : 0);
  follow[N] = 0;  // the first member
  return follow;
}

template <class Record>
bool read_object(RecordReader& context, Record& out) {
  constexpr const auto& rules = kMemberRules<Record>;
  constexpr std::size_t n = rules.size();
  static_assert(n > 0 && n <= 32, "one bit per member");
  // Which member followed which in the last object of this type (slot n:
  // which came first). A remote sends its members in one order of its own,
  // so after the first object each member is taken by one test whatever
  // that order is; a wrong guess only costs the full read below.
  thread_local std::array<std::uint8_t, n + 1> follow = table_order_follow<n>();
  JsonReader& reader = context.reader;
  if (!context.succeeded(reader.begin_object())) return false;
  std::uint32_t seen = 0;
  std::size_t previous = n;
  for (;;) {
    std::size_t index = follow[previous];
    if (!reader.take_member(rules[index].name)) {
      auto name = reader.next_member();
      if (!name) return context.succeeded(std::move(name));
      if (!*name) break;
      index = find_rule(rules, **name, index);
      if (index == n) {
        if (!context.succeeded(reader.skip_value())) return false;
        continue;
      }
      follow[previous] = static_cast<std::uint8_t>(index);
    }
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (seen & bit) {
      return context.failed("duplicate field `" + std::string(rules[index].name) + "`");
    }
    seen |= bit;
    previous = index;
    if (!rules[index].read(context, out)) return false;
  }
  for (std::size_t index = 0; index < n; ++index) {
    if (rules[index].presence == Presence::Required && !(seen & (std::uint32_t{1} << index))) {
      return context.failed("missing field `" + std::string(rules[index].name) + "`");
    }
  }
  return true;
}

template <class Record>
bool read_positional(RecordReader& context, Record& out) {
  constexpr const auto& rules = kMemberRules<Record>;
  constexpr std::string_view wrong_length = kShapeMessages<Record>.wrong_length;
  JsonReader& reader = context.reader;
  if (!context.succeeded(reader.begin_array())) return false;
  for (std::size_t index = 0; index < rules.size(); ++index) {
    auto more = reader.next_element();
    if (!more) return context.succeeded(std::move(more));
    if (!*more) {
      // The array ended early: only omittable members may be left out.
      for (std::size_t rest = index; rest < rules.size(); ++rest) {
        if (rules[rest].presence != Presence::Omittable) {
          if (!wrong_length.empty()) return context.failed(std::string(wrong_length));
          return context.failed("array too short: field `" + std::string(rules[rest].name) +
                                "` is missing");
        }
      }
      return true;
    }
    if (!rules[index].read(context, out)) return false;
  }
  auto more = reader.next_element();
  if (!more) return context.succeeded(std::move(more));
  if (*more) {
    return context.failed(wrong_length.empty() ? "array too long" : std::string(wrong_length));
  }
  return true;
}

}  // namespace detail

// One record in object form, or in positional form as an array of its member
// values in table order.
template <LaidOutRecord Record>
bool read_record(RecordReader& context, Record& out) {
  auto kind = context.reader.peek_kind();
  if (!kind) return context.succeeded(std::move(kind));
  if (*kind == JsonKind::Object) return detail::read_object(context, out);
  if (*kind == JsonKind::Array) return detail::read_positional(context, out);
  constexpr std::string_view not_a_record = detail::kShapeMessages<Record>.not_a_record;
  return context.failed(not_a_record.empty() ? "expected an object or an array"
                                             : std::string(not_a_record));
}

// A body holding exactly one Record.
template <LaidOutRecord Record>
Result<Record, JsonError> decode_record(std::string_view body) {
  RecordReader context(body);
  Record record;
  if (!read_record(context, record) || !context.succeeded(context.reader.finish())) {
    return fail(std::move(context.error));
  }
  return record;
}

// A body holding exactly one JSON array of Records, read in place.
template <LaidOutRecord Record>
Result<std::vector<Record>, JsonError> decode_record_list(std::string_view body) {
  RecordReader context(body);
  std::vector<Record> records;
  if (!detail::read_list_in_place(context, records) ||
      !context.succeeded(context.reader.finish())) {
    return fail(std::move(context.error));
  }
  return records;
}

}  // namespace valmora::json
