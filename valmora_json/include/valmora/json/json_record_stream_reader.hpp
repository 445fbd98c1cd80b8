#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/json/json_member_selection.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_layout.hpp"
#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_record_transcoder.hpp"

// Reading one record from a body that arrives in pieces, while it arrives:
// the record's members, and the elements of its one long list (the member
// read InPlace) one at a time, each straight into its text, so that neither
// the body nor the list is ever held whole and reading overlaps the
// download. The outcome is the one decode_record gives for the whole body,
// wherever the pieces were cut, with the list's text beside the record.
namespace valmora::json {

namespace detail {

// The index of Record's member that is read InPlace, or kNoHeldBackMember.
template <class Record>
constexpr std::size_t in_place_list_member() {
  std::size_t found = kNoHeldBackMember;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((kMember<Record, I>.list_reading == ListReading::InPlace ? found = I : found), ...);
  }
  (std::make_index_sequence<kMemberCount<Record>>{});
  return found;
}

}  // namespace detail

// Each piece is appended to what is left of the last one, and the reader
// takes whole steps from there: the start of the record, one member (or
// the start of the list), one element, the end of the list. A step that
// runs out of text is taken back and tried again once the text left has
// doubled, so that even a member larger than many pieces costs at most
// about twice its reading. Only at the end of the body does a failed step
// fail the record; until then more text might mend it.
template <LaidOutRecord Record>
class StreamedRecordReader {
  static constexpr std::size_t kList = detail::in_place_list_member<Record>();
  static_assert(kList != detail::kNoHeldBackMember, "the record has one member read InPlace");

 public:
  // An element of the long list.
  using Element =
      typename std::remove_cvref_t<decltype(std::declval<Record&>().*
                                            detail::kMember<Record, kList>.field)>::value_type;

  // Writes each element of the long list to `out` as text, separated by
  // commas, as soon as it is read (transcode_record), instead of keeping
  // it: the record ends with the list empty. `after_element` is called each
  // time an element's text is whole; it may take the text out of `out`. A
  // `selection` (of Element) names the members written of each element.
  // `out` and `selection` must outlive the reading.
  StreamedRecordReader(std::string& out, std::function<void()> after_element,
                       const MemberSelection* selection = nullptr)
      : context_(std::string_view()),
        elements_text_(&out),
        after_element_(std::move(after_element)),
        element_selection_(selection) {}

  // Reads what `piece` completes. Once the record has failed, the rest of
  // the body is passed over. Throws only when memory runs out.
  void read(std::string_view piece) {
    if (stage_ == Stage::Failed) return;
    pending_.append(piece);
    if (pending_.size() < retry_size_) return;
    advance(false);
    pending_.erase(0, mark_.position);
    mark_.position = 0;
  }

  // The record, once the whole body has been read.
  Result<Record, JsonError> finish() {
    if (stage_ != Stage::Failed) advance(true);
    if (stage_ != Stage::Done) return fail(std::move(context_.error));
    return std::move(record_);
  }

 private:
  enum class Stage : std::uint8_t { Start, Members, Positional, Elements, End, Done, Failed };

  // What a step may change, to take it back.
  struct Before {
    Stage stage;
    Stage list_parent;
    detail::ObjectProgress<Record> progress;
    std::size_t index;
    std::size_t elements_written;
    std::size_t elements_text_size;
  };

  void advance(bool at_end) {
    JsonReader& reader = context_.reader;
    reader.continue_in(pending_);
    while (stage_ != Stage::End) {
      const Before before{stage_, list_parent_,      progress_,
                          index_, elements_written_, elements_text_->size()};
      // A step must be followed by a byte of its own text before it counts:
      // a number or a literal at the end of the text may go on in the next
      // piece.
      if (step() && (at_end || !reader.at_end_of_text())) {
        reader.mark(mark_);
        if (elements_written_ > before.elements_written) after_element_();
        continue;
      }
      if (at_end) {
        stage_ = Stage::Failed;
        return;
      }
      reader.rewind(mark_);
      take_back(before);
      const std::size_t left = pending_.size() - mark_.position;
      retry_size_ = left == 0 ? 1 : 2 * left;
      return;
    }
    if (at_end) {
      stage_ = context_.succeeded(reader.finish()) ? Stage::Done : Stage::Failed;
    } else if (reader.at_end_of_text()) {
      reader.mark(mark_);
    } else {
      (void)context_.succeeded(reader.finish());  // fails: text after the record
      stage_ = Stage::Failed;
    }
  }

  bool step() {
    JsonReader& reader = context_.reader;
    switch (stage_) {
      case Stage::Start: {
        auto kind = reader.peek_kind();
        if (!kind) return context_.succeeded(std::move(kind));
        if (*kind == JsonKind::Object) {
          stage_ = Stage::Members;
          return context_.succeeded(reader.begin_object());
        }
        if (*kind == JsonKind::Array) {
          stage_ = Stage::Positional;
          return context_.succeeded(reader.begin_array());
        }
        return context_.failed(detail::not_a_record_message<Record>());
      }
      case Stage::Members:
        return after_member(detail::read_next_member(context_, record_, progress_, kList));
      case Stage::Positional:
        return after_member(detail::read_next_positional(context_, record_, index_, kList));
      case Stage::Elements: {
        auto more = reader.next_element();
        if (!more) return context_.succeeded(std::move(more));
        if (!*more) {
          stage_ = list_parent_;
          return true;
        }
        if (elements_written_++ > 0) elements_text_->push_back(',');
        if (element_selection_ != nullptr) {
          return transcode_record<Element>(context_, *elements_text_, *element_selection_);
        }
        return transcode_record<Element>(context_, *elements_text_);
      }
      default:
        return false;
    }
  }

  bool after_member(detail::MemberStep step) {
    switch (step) {
      case detail::MemberStep::Read:
        return true;
      case detail::MemberStep::Ended:
        stage_ = Stage::End;
        return true;
      case detail::MemberStep::ValueDue:
        list_parent_ = stage_;
        stage_ = Stage::Elements;
        return context_.succeeded(context_.reader.begin_array());
      case detail::MemberStep::Failed:
        break;
    }
    return false;
  }

  // Undoes a step that ran out of text: the reader is back at the mark, and
  // the members and the element text it may have begun to fill are as they
  // were.
  void take_back(const Before& before) {
    stage_ = before.stage;
    list_parent_ = before.list_parent;
    progress_ = before.progress;
    index_ = before.index;
    elements_written_ = before.elements_written;
    elements_text_->resize(before.elements_text_size);
    if (stage_ != Stage::Members && stage_ != Stage::Positional) return;
    [&]<std::size_t... I>(std::index_sequence<I...>) { (clear_unread_member<I>(), ...); }
    (std::make_index_sequence<detail::kMemberCount<Record>>{});
  }

  template <std::size_t I>
  void clear_unread_member() {
    if constexpr (I != kList) {
      const bool read =
          stage_ == Stage::Members ? (progress_.seen & (std::uint32_t{1} << I)) != 0 : I < index_;
      if (!read) {
        auto& field = record_.*detail::kMember<Record, I>.field;
        field = std::remove_cvref_t<decltype(field)>{};
      }
    }
  }

  std::string pending_;         // the text not yet read: the end of a piece and what followed
  std::size_t retry_size_ = 0;  // no step is tried again before so much text is pending
  RecordReader context_;
  JsonReaderMark mark_;  // where the last whole step ended
  Record record_;
  Stage stage_ = Stage::Start;
  Stage list_parent_ = Stage::Members;
  detail::ObjectProgress<Record> progress_;
  std::size_t index_ = 0;       // the next member of the positional form
  std::string* elements_text_;  // where the elements' text goes
  std::function<void()> after_element_;
  const MemberSelection* element_selection_;  // null: every member
  std::size_t elements_written_ = 0;
};

}  // namespace valmora::json
