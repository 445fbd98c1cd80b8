#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_member_selection.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_stream_reader.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

// The text of one page as the record writer writes it, in pieces that
// follow one another: the same bytes as json::write_record of the page.
struct CurrentDayProductPricesPageText {
  std::vector<std::string> pieces;
  std::size_t items = 0;  // how many items the page holds

  std::size_t size() const noexcept;
  // The pieces joined, for tests and small pages.
  std::string joined() const;
};

// Reads a body holding one page as its pieces arrive, each item straight
// into its text (json::transcode_record), without a record: so the page's
// text grows while the body arrives, and the page is never held as records.
// finish() gives the text exactly as writing the decoded page would give
// it, or the error that decoding the whole body gives. Given `item_fields`
// (select_item_fields), each item's text keeps only the members they name;
// the same bodies fail.
class CurrentDayProductPricesPageTextReader {
 public:
  explicit CurrentDayProductPricesPageTextReader(
      std::optional<json::MemberSelection> item_fields = std::nullopt);
  // The reader hands itself to its own page reader.
  CurrentDayProductPricesPageTextReader(const CurrentDayProductPricesPageTextReader&) = delete;
  CurrentDayProductPricesPageTextReader& operator=(const CurrentDayProductPricesPageTextReader&) =
      delete;
  ~CurrentDayProductPricesPageTextReader() = default;

  // Reads what `piece` completes. Throws only when memory runs out.
  void read(std::string_view piece);
  // The page's text, once the whole body has been read.
  Result<CurrentDayProductPricesPageText, json::JsonError> finish();

 private:
  void after_item();

  std::vector<std::string> items_text_;  // the pieces of the items' text written so far
  std::string piece_;                    // the piece being written
  std::size_t items_ = 0;                // the items written so far
  std::optional<json::MemberSelection> item_fields_;
  json::StreamedRecordReader<CurrentDayProductPricesPage> page_;
};

}  // namespace valmora::product_api
