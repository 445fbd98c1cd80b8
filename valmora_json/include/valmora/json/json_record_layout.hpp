#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "valmora/json/optional_number.hpp"

// The one description of a record that both reads it from the remote's JSON
// and writes it into the server's answer: a table of its members, each with
// its name on the wire, its name in the answer and the field it fills.
//
// A record type gets its table by specialising RecordLayout:
//
//   template <>
//   struct json::RecordLayout<Shop> {
//     static constexpr auto members = std::tuple{
//         json::member("shopId", "shop_id", &Shop::shop_id),
//         json::member("rating", "rating", &Shop::rating, json::Presence::Optional)};
//   };
//
// The table lists the members in declaration order, which is also the order
// of the positional (array) form on the wire. Answers list the members in
// ascending byte order of their answer names, all of them present (null for
// an absent optional). See json_record_reader.hpp and json_record_writer.hpp.
namespace valmora::json {

enum class Presence : std::uint8_t {
  Required,   // a wire object without the member is invalid
  Optional,   // may be missing from a wire object; the field keeps its default
  Omittable,  // may also be left out at the end of the positional form (lists)
};

// How the elements of a list of records are gathered while reading.
enum class ListReading : std::uint8_t {
  // In a scratch list, then moved into the field at its final size: the
  // small lists inside records are allocated once instead of growing.
  Gathered,
  // Straight into the field: for the one long list of a body, which
  // gathering elsewhere first would hold twice.
  InPlace,
};

struct RecordReader;  // json_record_reader.hpp

template <class Record, class Field>
struct RecordMember {
  std::string_view wire_name;
  std::string_view answer_name;
  Field Record::*field;
  Presence presence = Presence::Required;
  ListReading list_reading = ListReading::Gathered;
  // Reads the member's value instead of the reader of its field type: for
  // a value the record layer does not know, or checks otherwise. It returns
  // false once it has recorded an error in the reader.
  bool (*read)(RecordReader& context, Field& out) = nullptr;
};

template <class Record, class Field>
constexpr RecordMember<Record, Field> member(std::string_view wire_name,
                                             std::string_view answer_name, Field Record::*field,
                                             Presence presence = Presence::Required,
                                             ListReading list_reading = ListReading::Gathered) {
  return {wire_name, answer_name, field, presence, list_reading};
}

// A member whose answer keeps its wire name.
template <class Record, class Field>
constexpr RecordMember<Record, Field> member(std::string_view name, Field Record::*field,
                                             Presence presence = Presence::Required,
                                             ListReading list_reading = ListReading::Gathered) {
  return {name, name, field, presence, list_reading};
}

// A member read by its own reader; its answer keeps its wire name.
template <class Record, class Field>
constexpr RecordMember<Record, Field> member_read_by(std::string_view name, Field Record::*field,
                                                     bool (*read)(RecordReader&, Field&),
                                                     Presence presence = Presence::Required) {
  return {name, name, field, presence, ListReading::Gathered, read};
}

// The errors of a body that does not have the record's shape. An empty text
// keeps the reader's own: "expected an object or an array", and "array too
// short: field `name` is missing" or "array too long".
struct ShapeMessages {
  std::string_view not_a_record;  // neither an object nor an array
  std::string_view wrong_length;  // an array too short or too long
};

// Specialised for each record type with `static constexpr auto members`, a
// std::tuple of RecordMember values, and optionally with
// `static constexpr ShapeMessages shape_messages`.
template <class Record>
struct RecordLayout;

template <class T>
concept LaidOutRecord = requires {
  std::tuple_size<decltype(RecordLayout<T>::members)>::value;
};

namespace detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <>
inline constexpr bool kIsOptional<OptionalNumber> = true;

template <class T>
inline constexpr bool kIsList = false;
template <class T>
inline constexpr bool kIsList<std::vector<T>> = true;

template <class Record>
inline constexpr std::size_t kMemberCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordLayout<Record>::members)>>;

template <class Record, std::size_t I>
inline constexpr const auto& kMember = std::get<I>(RecordLayout<Record>::members);

// The type of the field that member I of Record fills.
template <class Record, std::size_t I>
using FieldType = std::remove_cvref_t<decltype(std::declval<Record&>().*kMember<Record, I>.field)>;

template <class Record>
constexpr ShapeMessages shape_messages() {
  if constexpr (requires { RecordLayout<Record>::shape_messages; }) {
    return RecordLayout<Record>::shape_messages;
  } else {
    return ShapeMessages{};
  }
}

template <class Record>
inline constexpr ShapeMessages kShapeMessages = shape_messages<Record>();

// The member indices in ascending byte order of the answer names.
template <class Record>
constexpr std::array<std::size_t, kMemberCount<Record>> answer_order() {
  constexpr std::size_t n = kMemberCount<Record>;
  std::array<std::string_view, n> names{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((names[I] = kMember<Record, I>.answer_name), ...);
  }
  (std::make_index_sequence<n>{});
  std::array<std::size_t, n> order{};
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = i;
    for (std::size_t j = i; j > 0 && names[order[j]] < names[order[j - 1]]; --j) {
      const std::size_t moved = order[j];
      order[j] = order[j - 1];
      order[j - 1] = moved;
    }
  }
  return order;
}

template <class Record>
inline constexpr std::array<std::size_t, kMemberCount<Record>> kAnswerOrder =
    answer_order<Record>();

template <class T>
inline constexpr bool kIsIndexConstant = false;
template <std::size_t I>
inline constexpr bool kIsIndexConstant<std::integral_constant<std::size_t, I>> = true;

// Calls `call(std::integral_constant<std::size_t, I>{})` for the member I
// that is `index`, and gives what it returns (false for no member). The
// fold compares `index` with each member's index in turn; one branch per
// member lets the compiler inline each member's call, where an indirect
// call through a table would not. An `index` known at compile time (an
// integral_constant) is called directly.
template <class Record, class Index, class Call>
bool call_member_at(Index index, Call call) {
  if constexpr (kIsIndexConstant<Index>) {
    return call(index);
  } else {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool done = false;
      (void)((index == I && (done = call(std::integral_constant<std::size_t, I>{}), true)) || ...);
      return done;
    }
    (std::make_index_sequence<kMemberCount<Record>>{});
  }
}

template <class Field, class Other>
constexpr bool same_field(Field field, Other other) {
  if constexpr (std::is_same_v<Field, Other>) {
    return field == other;
  } else {
    return false;
  }
}

}  // namespace detail

// The index in Record's table of the member that fills `field`, or the
// number of members when none does: a caller names a member by its field,
// not by its place in the table.
template <LaidOutRecord Record, class Field>
constexpr std::size_t member_index(Field Record::*field) {
  std::size_t found = detail::kMemberCount<Record>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((found = detail::same_field(detail::kMember<Record, I>.field, field) ? I : found), ...);
  }
  (std::make_index_sequence<detail::kMemberCount<Record>>{});
  return found;
}

}  // namespace valmora::json
