#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_record_layout.hpp"

// Which members of a record an answer keeps, named by paths of answer names
// dotted through records and lists of records: "street.name" keeps the
// member name of a record's street, or of each element of a list of streets.
// A member named alone is kept whole; a record of which only some members
// are named keeps only those. The record transcoder writes a selection as it
// reads (json_record_transcoder.hpp).
namespace valmora::json {

struct MemberSelection {
  // Every member, whole: what a member named alone keeps.
  bool whole = true;
  // Otherwise one bit per member, in table order: the members kept.
  std::uint32_t kept = 0;
  // Otherwise, for each member in table order, what is kept of it.
  std::vector<MemberSelection> inside;

  // No member yet of a record with `members` members.
  static MemberSelection none(std::size_t members) {
    return MemberSelection{false, 0, std::vector<MemberSelection>(members)};
  }

  friend bool operator==(const MemberSelection&, const MemberSelection&) = default;
};

namespace detail {

// The record that a path goes on into through a field of type T: T itself,
// the record of each element of a list, or of an optional's value; void
// where the field holds no record.
template <class T>
struct RecordInside {
  using type = void;
};
template <LaidOutRecord T>
struct RecordInside<T> {
  using type = T;
};
template <class T>
struct RecordInside<std::vector<T>> {
  using type = typename RecordInside<T>::type;
};
template <class T>
struct RecordInside<std::optional<T>> {
  using type = typename RecordInside<T>::type;
};

template <class Record, std::size_t I>
using RecordInsideMember = typename RecordInside<FieldType<Record, I>>::type;

template <class Record>
bool add_member_path(MemberSelection& selection, std::string_view path);

// Keeps member I of Record in `selection`: whole when the path ends there,
// else the part of it that `rest` names.
template <class Record, std::size_t I>
bool add_member_path_at(MemberSelection& selection, bool ends, std::string_view rest) {
  const std::uint32_t bit = std::uint32_t{1} << I;
  MemberSelection& inside = selection.inside[I];
  if (ends) {
    selection.kept |= bit;
    inside = MemberSelection{};
    return true;
  }
  using Inner = RecordInsideMember<Record, I>;
  if constexpr (std::is_void_v<Inner>) {
    return false;  // nothing inside a value that is no record
  } else {
    if ((selection.kept & bit) == 0) {
      selection.kept |= bit;
      inside = MemberSelection::none(kMemberCount<Inner>);
    }
    if (!inside.whole) return add_member_path<Inner>(inside, rest);
    // Kept whole already: the path must only name a member.
    MemberSelection unused = MemberSelection::none(kMemberCount<Inner>);
    return add_member_path<Inner>(unused, rest);
  }
}

// Its own walk of the table: a path names members by answer name.
// Adds the member that `path` names to `selection`, a selection of Record
// that is not whole; false when the path names no member.
template <class Record>
bool add_member_path(MemberSelection& selection, std::string_view path) {
  const std::size_t dot = path.find('.');
  const bool ends = dot == std::string_view::npos;
  const std::string_view name = path.substr(0, dot);
  const std::string_view rest = ends ? std::string_view() : path.substr(dot + 1);
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool added = false;
    (void)((kMember<Record, I>.answer_name == name &&
            (added = add_member_path_at<Record, I>(selection, ends, rest), true)) ||
           ...);
    return added;
  }
  (std::make_index_sequence<kMemberCount<Record>>{});
}

template <class Record>
void append_member_paths(std::vector<std::string>& paths, const std::string& prefix);

template <class Record, std::size_t I>
void append_member_paths_at(std::vector<std::string>& paths, const std::string& prefix) {
  std::string path = prefix + std::string(kMember<Record, I>.answer_name);
  paths.push_back(path);
  using Inner = RecordInsideMember<Record, I>;
  if constexpr (!std::is_void_v<Inner>) append_member_paths<Inner>(paths, path + ".");
}

template <class Record>
void append_member_paths(std::vector<std::string>& paths, const std::string& prefix) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (append_member_paths_at<Record, I>(paths, prefix), ...);
  }
  (std::make_index_sequence<kMemberCount<Record>>{});
}

}  // namespace detail

// The selection of Record that keeps the members `paths` name (in any
// order; a path named twice, or inside a member named whole, changes
// nothing), or the first path that names no member.
template <LaidOutRecord Record>
Result<MemberSelection, std::string> select_members(std::span<const std::string> paths) {
  MemberSelection selection = MemberSelection::none(detail::kMemberCount<Record>);
  for (const std::string& path : paths) {
    if (!detail::add_member_path<Record>(selection, path)) return fail(path);
  }
  return selection;
}

// Every path that select_members takes for Record, in table order, each
// record's own path before the paths inside it.
template <LaidOutRecord Record>
std::vector<std::string> member_paths() {
  std::vector<std::string> paths;
  detail::append_member_paths<Record>(paths, "");
  return paths;
}

}  // namespace valmora::json
