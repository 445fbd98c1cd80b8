#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"

// Reading the price records straight from a JsonReader into their structs,
// in object or positional form. Only the fixed record shape is recursed
// along; unknown members are skipped by the reader without recursion. The
// Context holds the reader as `reader` and the first error as `error`,
// beside whatever the field readers need. Readers return true, or false once
// the error is recorded: plain bools keep the many small calls per record
// free of Result values.
namespace valmora::product_api::record_reader {

using json::JsonError;
using json::JsonReader;

template <class Context>
bool failed(Context& context, std::string message) {
  context.error = JsonError{std::move(message), context.reader.offset()};
  return false;
}

// True when a reader call succeeded; otherwise its error is recorded.
template <class Context, class T>
bool succeeded(Context& context, Result<T, JsonError>&& result) {
  if (result) [[likely]] {
    return true;
  }
  context.error = std::move(result).error();
  return false;
}

// How one field of Record is read. `read` consumes the member's value.
template <class Context, class Record>
struct FieldRule {
  std::string_view name;
  bool required;   // a missing member makes the record invalid
  bool omittable;  // a list that may be left out at the end of a positional array
  bool (*read)(Context& context, Record& out);
};

template <class Context, class Record, std::size_t N>
using FieldRules = std::array<FieldRule<Context, Record>, N>;

// The index of the rule named `name`, or N. Members mostly arrive in
// declaration order, so the search starts at the field after the last one.
template <class Context, class Record, std::size_t N>
std::size_t find_rule(const FieldRules<Context, Record, N>& rules, std::string_view name,
                      std::size_t start) {
  for (std::size_t tried = 0; tried < N; ++tried) {
    const std::size_t index = start + tried < N ? start + tried : start + tried - N;
    if (rules[index].name == name) return index;
  }
  return N;
}

template <class Context, class Record, std::size_t N>
bool read_object(Context& context, Record& out, const FieldRules<Context, Record, N>& rules) {
  static_assert(N <= 32, "one bit per field");
  JsonReader& reader = context.reader;
  if (!succeeded(context, reader.begin_object())) return false;
  std::uint32_t seen = 0;
  std::size_t expected = 0;
  for (;;) {
    // Members usually come in declaration order, each taken by one test;
    // any other member, and the end, are read in full.
    std::size_t index = expected;
    if (!reader.take_member(rules[expected].name)) {
      auto name = reader.next_member();
      if (!name) return succeeded(context, std::move(name));
      if (!*name) break;
      index = find_rule(rules, **name, expected);
      if (index == N) {
        if (!succeeded(context, reader.skip_value())) return false;
        continue;
      }
    }
    const std::uint32_t bit = std::uint32_t{1} << index;
    if (seen & bit) {
      return failed(context, "duplicate field `" + std::string(rules[index].name) + "`");
    }
    seen |= bit;
    expected = index + 1 < N ? index + 1 : 0;
    if (!rules[index].read(context, out)) return false;
  }
  for (std::size_t index = 0; index < N; ++index) {
    if (rules[index].required && !(seen & (std::uint32_t{1} << index))) {
      return failed(context, "missing field `" + std::string(rules[index].name) + "`");
    }
  }
  return true;
}

template <class Context, class Record, std::size_t N>
bool read_positional(Context& context, Record& out, const FieldRules<Context, Record, N>& rules) {
  JsonReader& reader = context.reader;
  if (!succeeded(context, reader.begin_array())) return false;
  for (std::size_t index = 0; index < N; ++index) {
    auto more = reader.next_element();
    if (!more) return succeeded(context, std::move(more));
    if (!*more) {
      // The array ended early: only lists may be left out, and they stay empty.
      for (std::size_t rest = index; rest < N; ++rest) {
        if (!rules[rest].omittable) {
          return failed(
              context, "array too short: field `" + std::string(rules[rest].name) + "` is missing");
        }
      }
      return true;
    }
    if (!rules[index].read(context, out)) return false;
  }
  auto more = reader.next_element();
  if (!more) return succeeded(context, std::move(more));
  if (*more) return failed(context, "array too long");
  return true;
}

// A record in object form, or in positional form as an array of its field
// values in declaration order.
template <class Context, class Record, std::size_t N>
bool read_record(Context& context, Record& out, const FieldRules<Context, Record, N>& rules) {
  auto kind = context.reader.peek_kind();
  if (!kind) return succeeded(context, std::move(kind));
  if (*kind == json::JsonKind::Object) return read_object(context, out, rules);
  if (*kind == json::JsonKind::Array) return read_positional(context, out, rules);
  return failed(context, "expected an object or an array");
}

}  // namespace valmora::product_api::record_reader
