#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

// The text of one page as the record writer writes it, in pieces that
// follow one another: the same bytes as json::write_record of the page.
struct CurrentDayProductPricesPageText {
  std::vector<std::string> pieces;

  std::size_t size() const noexcept;
};

// A page read as its body arrived: its records, or for a large page its
// text already.
using CurrentDayProductPricesPageOrText =
    std::variant<CurrentDayProductPricesPage, CurrentDayProductPricesPageText>;

// The text of the page, whichever form it has: for tests and small pages.
std::string joined_text(const CurrentDayProductPricesPageOrText& page);

// A body of up to this many bytes keeps its items as records; past it, they
// are turned into text. Writing records out as they leave overlaps the
// reader of the answer, which pays on small and middle pages; a large page
// held as records would take much more memory than its text.
inline constexpr std::size_t kRecordsHeldUpToBodyBytes = std::size_t{2} << 20;

// Reads a body holding one page as its pieces arrive. Its items are kept as
// records until `records_held_up_to` bytes of the body have been read; the
// items read by then are written as text, and from then on each item is
// read straight into its text, without a record. So a large page's text
// grows while the body arrives, and the page is never held as records.
// finish() gives the page, or its text exactly as writing the decoded page
// would give it, or the error that decoding the whole body gives.
class CurrentDayProductPricesPageOrTextReader {
 public:
  explicit CurrentDayProductPricesPageOrTextReader(
      std::size_t records_held_up_to = kRecordsHeldUpToBodyBytes);
  // The reader hands itself to its own page reader.
  CurrentDayProductPricesPageOrTextReader(const CurrentDayProductPricesPageOrTextReader&) = delete;
  CurrentDayProductPricesPageOrTextReader& operator=(
      const CurrentDayProductPricesPageOrTextReader&) = delete;
  ~CurrentDayProductPricesPageOrTextReader() = default;

  // Reads what `piece` completes. Throws only when memory runs out.
  void read(std::string_view piece);
  // The page or its text, once the whole body has been read.
  Result<CurrentDayProductPricesPageOrText, json::JsonError> finish();

 private:
  void after_item();

  std::size_t records_held_up_to_;
  std::size_t body_bytes_read_ = 0;
  bool writing_text_ = false;
  std::vector<std::string> items_text_;  // the pieces of the items' text written so far
  std::string piece_;                    // the piece being written
  CurrentDayProductPricesPageReader page_;
};

}  // namespace valmora::product_api
