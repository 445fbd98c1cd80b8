#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "valmora/json/json_text_appender.hpp"

// What the record readers of one body keep from one record to the next, so
// that room once made and guesses once learnt serve the records after it:
// the lists that records' lists are gathered in, which member followed
// which in the last object of each record type, and the texts that records
// being transcoded write their members' values in. A RecordReader owns one;
// nothing is kept per thread.
namespace valmora::json {

// The text that a record being transcoded writes its members' values in.
struct MemberValuesText {
  std::string text;
  JsonTextAppender out{text};
};

namespace detail {

// The number of the next type kept in a RecordScratch.
inline std::size_t next_scratch_slot() noexcept {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The place of T among the values a RecordScratch keeps, one per type.
template <class T>
std::size_t scratch_slot() noexcept {
  static const std::size_t slot = next_scratch_slot();
  return slot;
}

}  // namespace detail

class RecordScratch {
 public:
  RecordScratch() noexcept = default;

  // The one T of this scratch, value-initialised on first use. T names what
  // it keeps for which record type, so that no two uses share one.
  // Asked for once per record read: only the first use makes it.
  template <class T>
  T& kept() {
    const std::size_t slot = detail::scratch_slot<T>();
    if (slot < kept_.size() && kept_[slot]) [[likely]] {
      return *static_cast<T*>(kept_[slot].get());
    }
    return make_kept<T>(slot);
  }

  // The text that a record at `depth` of nesting writes its members' values
  // in. A text stays where it is while deeper ones are added.
  MemberValuesText& member_values_at(std::size_t depth) {
    if (depth < member_values_.size()) [[likely]] {
      return *member_values_[depth];
    }
    return add_member_values(depth);
  }

  // How deep the records being transcoded are nested.
  std::size_t transcode_depth = 0;

 private:
  struct Destroy {
    void (*destroy)(void*) = nullptr;
    void operator()(void* object) const noexcept { destroy(object); }
  };
  using Kept = std::unique_ptr<void, Destroy>;

  template <class T>
  static void destroy(void* object) {
    delete static_cast<T*>(object);
  }

  template <class T>
  [[gnu::noinline]] T& make_kept(std::size_t slot) {
    if (slot >= kept_.size()) kept_.resize(slot + 1);
    Kept& kept = kept_[slot];
    kept = Kept(std::make_unique<T>().release(), Kept::deleter_type{&destroy<T>});
    return *static_cast<T*>(kept.get());
  }

  [[gnu::noinline]] MemberValuesText& add_member_values(std::size_t depth) {
    while (member_values_.size() <= depth) {
      member_values_.push_back(std::make_unique<MemberValuesText>());
    }
    return *member_values_[depth];
  }

  std::vector<Kept> kept_;
  std::vector<std::unique_ptr<MemberValuesText>> member_values_;
};

}  // namespace valmora::json
