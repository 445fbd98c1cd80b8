#pragma once

#include <algorithm>
#include <array>
#include <bit>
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
#include "valmora/json/json_record_scratch.hpp"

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
  RecordScratch scratch;
};

template <LaidOutRecord Record>
bool read_record(RecordReader& context, Record& out);

namespace detail {

// The list in which elements of Record lists are gathered, kept in the
// reader's scratch and empty between uses so only its capacity stays.
template <class Record>
struct GatheredElements {
  std::vector<Record> elements;
};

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
  std::vector<Record>& scratch = context.scratch.kept<GatheredElements<Record>>().elements;
  const std::size_t first = scratch.size();  // a list inside an element gathers after it
  const bool read = read_elements(
      context, [&scratch](RecordReader& c) { return read_field(c, scratch.emplace_back()); });
  const auto begin = scratch.begin() + static_cast<std::ptrdiff_t>(first);
  if (read) out.assign(std::make_move_iterator(begin), std::make_move_iterator(scratch.end()));
  scratch.erase(begin, scratch.end());
  return read;
}

// Reads a non-negative integer without fraction or exponent.
inline bool read_unsigned(RecordReader& context, std::uint64_t& out) {
  auto number = context.reader.read_number();
  if (!number) return context.succeeded(std::move(number));
  if (number->kind != JsonNumber::Kind::Unsigned) {
    return context.failed("expected an unsigned 64-bit integer");
  }
  out = number->unsigned_value;
  return true;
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
    return read_unsigned(context, out);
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

// How one member of Record is found; read_member_at reads it.
template <class Record>
struct MemberRule {
  std::string_view name;
  std::string_view run;  // `,"name":`, the member as compact text starts it
  Presence presence;
};

// A name that stands in JSON text as it is, with nothing to escape: only
// such a name can be matched as the bytes of its run.
constexpr bool is_plain_name(std::string_view name) {
  return std::ranges::all_of(name,
                             [](char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; });
}

// `,"name":` for member I of Record, made at compile time, so that finding
// the guessed member in compact text is one comparison.
template <class Record, std::size_t I>
constexpr auto member_run() {
  constexpr std::string_view name = kMember<Record, I>.wire_name;
  static_assert(is_plain_name(name), "a wire name is plain printable ASCII");
  std::array<char, name.size() + 4> run{};
  run[0] = ',';
  run[1] = '"';
  for (std::size_t i = 0; i < name.size(); ++i) run[i + 2] = name[i];
  run[name.size() + 2] = '"';
  run[name.size() + 3] = ':';
  return run;
}

template <class Record, std::size_t I>
inline constexpr auto kMemberRun = member_run<Record, I>();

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
  return {{MemberRule<Record>{
      kMember<Record, I>.wire_name,
      std::string_view(kMemberRun<Record, I>.data(), kMemberRun<Record, I>.size()),
      kMember<Record, I>.presence}...}};
}

// One bit for each required member of Record.
template <class Record, std::size_t... I>
constexpr std::uint32_t required_members(std::index_sequence<I...> /*members*/) {
  return ((kMember<Record, I>.presence == Presence::Required ? std::uint32_t{1} << I : 0U) | ... |
          0U);
}

template <class Record>
inline constexpr auto kMemberRules =
    member_rules<Record>(std::make_index_sequence<kMemberCount<Record>>{});

template <class Record>
inline constexpr std::uint32_t kRequiredMembers =
    required_members<Record>(std::make_index_sequence<kMemberCount<Record>>{});

// Reads the member at `index` of Record.
template <class Record, class Index>
bool read_member_at(Index index, RecordReader& context, Record& out) {
  return call_member_at<Record>(
      index, [&](auto member) { return read_member<Record, member()>(context, out); });
}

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

// Which member followed which in the last object of Record (slot n: which
// came first), kept in the reader's scratch; table order at first.
template <class Record>
struct MemberOrderGuess {
  static constexpr std::size_t kCount = kMemberCount<Record>;
  std::array<std::uint8_t, kCount + 1> follow = table_order_follow<kCount>();
};

// What one step through a record's members came to.
enum class MemberStep : std::uint8_t {
  Read,      // a member (or an unknown one, skipped) was read
  ValueDue,  // the held-back member was reached: its value is the caller's to read
  Ended,     // the record ended with every member it needs
  Failed,    // the error is recorded
};

// No member is held back: every value is read by its step.
inline constexpr std::size_t kNoHeldBackMember = 32;

// How far the reading of one object has come.
template <class Record>
struct ObjectProgress {
  std::uint32_t seen = 0;                              // one bit per member read
  std::size_t previous = kMemberRules<Record>.size();  // the last one read (n: none yet)
  // The reader's guess, found in its scratch at the first member.
  MemberOrderGuess<Record>* guess = nullptr;
};

// Records the error `what` + `name` + "`". Out of line, so that the steps
// through members build no string on their way.
[[gnu::noinline]] inline MemberStep member_failed(RecordReader& context, std::string_view what,
                                                  std::string_view name) {
  std::string message(what);
  message += name;
  message += '`';
  context.failed(std::move(message));
  return MemberStep::Failed;
}

// The end of an object of Record: it holds every required member, or the
// first one missing in table order is named.
template <class Record>
MemberStep object_ended(RecordReader& context, const ObjectProgress<Record>& progress) {
  constexpr const auto& rules = kMemberRules<Record>;
  constexpr std::uint32_t required = kRequiredMembers<Record>;
  if ((progress.seen & required) == required) [[likely]] {
    return MemberStep::Ended;
  }
  const auto first_missing = static_cast<std::size_t>(std::countr_zero(required & ~progress.seen));
  return member_failed(context, "missing field `", rules[first_missing].name);
}

// The path for whatever the run of the guessed member does not take: blanks,
// another member, an unknown one, the object's end, a fault or the end of
// the text held now. The name is read whole and looked up. Gives the index
// of the member whose value is due, or the number of members with `step`
// set to how the step ended.
template <class Record>
[[gnu::noinline]] std::size_t find_member_by_name(RecordReader& context,
                                                  ObjectProgress<Record>& progress,
                                                  std::size_t guessed, MemberStep& step) {
  constexpr const auto& rules = kMemberRules<Record>;
  constexpr std::size_t n = rules.size();
  JsonReader& reader = context.reader;
  if (reader.take_member(rules[guessed].name)) return guessed;
  auto name = reader.next_member();
  if (!name) {
    (void)context.succeeded(std::move(name));
    step = MemberStep::Failed;
    return n;
  }
  if (!*name) {
    step = object_ended(context, progress);
    return n;
  }
  const std::size_t index = find_rule(rules, **name, guessed);
  if (index == n) {
    step = context.succeeded(reader.skip_value()) ? MemberStep::Read : MemberStep::Failed;
    return n;
  }
  progress.guess->follow[progress.previous] = static_cast<std::uint8_t>(index);
  return index;
}

// Its own walk of the table: members come by wire name, in any order.
// Reads the next member of an object of Record whose "{" is consumed: its
// name, and its value by `read_value(index)`, or the object's end. A remote
// sends its members in one order of its own, so the member that followed
// the previous one in the last object of this type is tried first, as the
// one run of bytes that compact text gives it; anything else is left to
// find_member_by_name.
template <class Record, class ReadValue>
MemberStep next_member_by(RecordReader& context, ObjectProgress<Record>& progress,
                          ReadValue read_value, std::size_t held_back = kNoHeldBackMember) {
  constexpr const auto& rules = kMemberRules<Record>;
  constexpr std::size_t n = rules.size();
  static_assert(n > 0 && n <= 32, "one bit per member");
  if (progress.guess == nullptr) progress.guess = &context.scratch.kept<MemberOrderGuess<Record>>();
  JsonReader& reader = context.reader;
  std::size_t index = progress.guess->follow[progress.previous];
  if (!reader.take_member_run(rules[index].run)) [[unlikely]] {
    if (reader.take_object_end()) return object_ended(context, progress);
    MemberStep step = MemberStep::Read;
    index = find_member_by_name(context, progress, index, step);
    if (index == n) return step;
  }
  const std::uint32_t bit = std::uint32_t{1} << index;
  if (progress.seen & bit) [[unlikely]] {
    return member_failed(context, "duplicate field `", rules[index].name);
  }
  progress.seen |= bit;
  progress.previous = index;
  if (index == held_back) return MemberStep::ValueDue;
  return read_value(index) ? MemberStep::Read : MemberStep::Failed;
}

// next_member_by with each value read into its member of `out`.
template <class Record>
MemberStep read_next_member(RecordReader& context, Record& out, ObjectProgress<Record>& progress,
                            std::size_t held_back = kNoHeldBackMember) {
  return next_member_by(
      context, progress, [&](std::size_t index) { return read_member_at(index, context, out); },
      held_back);
}

// Its own walk of the table: members come by place, in table order, unnamed.
// Reads the next element of Record's positional form, whose "[" is
// consumed: the member at `index` (which then moves on), by
// `read_value(index)`, or the array's end.
template <class Record, class ReadValue>
MemberStep next_positional_by(RecordReader& context, std::size_t& index, ReadValue read_value,
                              std::size_t held_back = kNoHeldBackMember) {
  constexpr const auto& rules = kMemberRules<Record>;
  constexpr std::string_view wrong_length = kShapeMessages<Record>.wrong_length;
  JsonReader& reader = context.reader;
  auto more = reader.next_element();
  if (!more) {
    (void)context.succeeded(std::move(more));
    return MemberStep::Failed;
  }
  if (index == rules.size()) {
    if (!*more) return MemberStep::Ended;
    context.failed(wrong_length.empty() ? "array too long" : std::string(wrong_length));
    return MemberStep::Failed;
  }
  if (!*more) {
    // The array ended early: only omittable members may be left out.
    for (std::size_t rest = index; rest < rules.size(); ++rest) {
      if (rules[rest].presence != Presence::Omittable) {
        context.failed(wrong_length.empty() ? "array too short: field `" +
                                                  std::string(rules[rest].name) + "` is missing"
                                            : std::string(wrong_length));
        return MemberStep::Failed;
      }
    }
    return MemberStep::Ended;
  }
  const std::size_t member = index++;
  if (member == held_back) return MemberStep::ValueDue;
  return read_value(member) ? MemberStep::Read : MemberStep::Failed;
}

// next_positional_by with each value read into its member of `out`.
template <class Record>
MemberStep read_next_positional(RecordReader& context, Record& out, std::size_t& index,
                                std::size_t held_back = kNoHeldBackMember) {
  return next_positional_by<Record>(
      context, index, [&](std::size_t member) { return read_member_at(member, context, out); },
      held_back);
}

// The error of a value that is neither an object nor an array.
template <class Record>
std::string not_a_record_message() {
  constexpr std::string_view not_a_record = kShapeMessages<Record>.not_a_record;
  return not_a_record.empty() ? "expected an object or an array" : std::string(not_a_record);
}

// Takes steps until the record has ended or failed.
template <class Step>
bool read_all_members(Step step) {
  for (;;) {
    switch (step()) {
      case MemberStep::Read:
        continue;
      case MemberStep::Ended:
        return true;
      case MemberStep::ValueDue:
      case MemberStep::Failed:
        return false;
    }
  }
}

// One step of read_in_table_order: member I, when its run stands next. A
// member that may be missing is passed over when another run stands there.
// Gives true to go on with the next member, false when the record is
// handed over or has failed (`step` says which).
template <class Record, std::size_t I, class ReadValue>
[[gnu::always_inline]] inline bool take_in_table_order(RecordReader& context,
                                                       ObjectProgress<Record>& progress,
                                                       ReadValue& read_value, MemberStep& step) {
  constexpr std::string_view run(kMemberRun<Record, I>.data(), kMemberRun<Record, I>.size());
  if (!context.reader.take_member_run(run)) {
    return kMember<Record, I>.presence != Presence::Required;
  }
  progress.seen |= std::uint32_t{1} << I;
  progress.previous = I;
  if (read_value(std::integral_constant<std::size_t, I>{})) return true;
  step = MemberStep::Failed;
  return false;
}

// The fast path in front of next_member_by for an object of Record whose
// "{" is consumed. Remotes send the members in table order, so each
// member's run is tried in turn, as a constant, and its value read by a
// call for that member alone; then the object's end. At the first thing
// that is not the next member's run (blanks, another member, an unknown
// one, the end of the text held now) it gives Read, and `progress` says
// what was read, for the loop to go on from there exactly as it would.
template <class Record, class ReadValue>
MemberStep read_in_table_order(RecordReader& context, ObjectProgress<Record>& progress,
                               ReadValue& read_value) {
  MemberStep step = MemberStep::Read;
  const bool all_taken = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (take_in_table_order<Record, I>(context, progress, read_value, step) && ...);
  }
  (std::make_index_sequence<kMemberCount<Record>>{});
  if (all_taken && context.reader.take_object_end()) return object_ended(context, progress);
  return step;
}

// Reads one record of Record, in object or positional form, each member's
// value by `read_value(index)`, where `index` is a std::size_t or, on the
// fast path, a std::integral_constant.
template <class Record, class ReadValue>
bool read_record_by(RecordReader& context, ReadValue read_value) {
  JsonReader& reader = context.reader;
  if (!reader.take_object_start()) [[unlikely]] {
    auto kind = reader.peek_kind();
    if (!kind) return context.succeeded(std::move(kind));
    if (*kind == JsonKind::Array) {
      if (!context.succeeded(reader.begin_array())) return false;
      std::size_t index = 0;
      return read_all_members(
          [&] { return next_positional_by<Record>(context, index, read_value); });
    }
    if (*kind != JsonKind::Object) return context.failed(not_a_record_message<Record>());
    if (!context.succeeded(reader.begin_object())) return false;
  }
  ObjectProgress<Record> progress;
  switch (read_in_table_order(context, progress, read_value)) {
    case MemberStep::Read:
      return read_all_members([&] { return next_member_by(context, progress, read_value); });
    case MemberStep::Ended:
      return true;
    case MemberStep::ValueDue:
    case MemberStep::Failed:
      return false;
  }
  return false;
}

}  // namespace detail

// One record in object form, or in positional form as an array of its member
// values in table order.
template <LaidOutRecord Record>
bool read_record(RecordReader& context, Record& out) {
  return detail::read_record_by<Record>(
      context, [&](auto index) { return detail::read_member_at(index, context, out); });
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
