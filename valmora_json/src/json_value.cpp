#include "valmora/json/json_value.hpp"

#include <algorithm>

namespace valmora::json {

namespace {

bool name_less(const JsonMember& member, std::string_view name) {
  return std::string_view(member.name) < name;
}

}  // namespace

JsonValue::JsonValue(std::int64_t value) noexcept {
  // Non-negative integers have one form only, whatever type they came in.
  if (value >= 0) {
    storage_ = static_cast<std::uint64_t>(value);
  } else {
    storage_ = value;
  }
}

void JsonObject::insert_or_assign(std::string name, JsonValue value) {
  // Names in ascending order, as decoders and writers of records add them,
  // go to the end without a search.
  if (members_.empty() || members_.back().name < name) {
    members_.push_back(JsonMember{std::move(name), std::move(value)});
    return;
  }
  const auto place = std::lower_bound(members_.begin(), members_.end(), name, name_less);
  if (place != members_.end() && place->name == name) {
    place->value = std::move(value);
    return;
  }
  members_.insert(place, JsonMember{std::move(name), std::move(value)});
}

const JsonValue* JsonObject::find(std::string_view name) const {
  const auto place = std::lower_bound(members_.begin(), members_.end(), name, name_less);
  if (place != members_.end() && place->name == name) return &place->value;
  return nullptr;
}

JsonValue* JsonObject::find(std::string_view name) {
  return const_cast<JsonValue*>(static_cast<const JsonObject&>(*this).find(name));
}

JsonObject JsonObject::from_members(std::vector<JsonMember> members) {
  const auto less = [](const JsonMember& left, const JsonMember& right) {
    return left.name < right.name;
  };
  const auto not_ascending = [](const JsonMember& left, const JsonMember& right) {
    return !(left.name < right.name);
  };
  // Strictly ascending names (the common case) need neither sort nor dedup.
  if (std::adjacent_find(members.begin(), members.end(), not_ascending) != members.end()) {
    // A stable sort keeps members named alike in their given order, so the
    // last of each run is the one to keep. Small objects, the usual ones,
    // are sorted by insertion, which needs no buffer.
    if (members.size() <= 32) {
      for (auto next = members.begin() + 1; next != members.end(); ++next) {
        if (!less(*next, *(next - 1))) continue;
        JsonMember moving = std::move(*next);
        auto hole = next;
        do {
          *hole = std::move(*(hole - 1));
          --hole;
        } while (hole != members.begin() && less(moving, *(hole - 1)));
        *hole = std::move(moving);
      }
    } else {
      std::stable_sort(members.begin(), members.end(), less);
    }
    auto kept = members.begin();
    for (auto run = members.begin(); run != members.end();) {
      auto last = run;
      while (last + 1 != members.end() && (last + 1)->name == run->name) {
        ++last;
      }
      if (kept != last) *kept = std::move(*last);
      ++kept;
      run = last + 1;
    }
    members.erase(kept, members.end());
  }
  JsonObject object;
  object.members_ = std::move(members);
  return object;
}

}  // namespace valmora::json
