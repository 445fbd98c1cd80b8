#include "valmora/product_api/domain/product_prices_page_text.hpp"

#include <utility>

#include "valmora/json/json_record_writer.hpp"

namespace valmora::product_api {

namespace {

// The items' text is kept in pieces of about this size, so that a large
// page grows by whole pieces instead of one text being moved as it doubles.
// A piece is given room for the item that ends it.
constexpr std::size_t kItemsPieceSize = std::size_t{4} << 20;
constexpr std::size_t kItemsPieceRoom = kItemsPieceSize + (std::size_t{16} << 10);

// The page's member that holds the items.
constexpr std::size_t kContentMember =
    json::member_index<CurrentDayProductPricesPage>(&CurrentDayProductPricesPage::content);

// The page around its items' text: the text before them ends with the
// list's "[", the text after them begins with its "]".
CurrentDayProductPricesPageText page_around(const CurrentDayProductPricesPage& page,
                                            std::vector<std::string>&& items_text) {
  std::string frame;
  std::size_t items_at = 0;
  {
    json::JsonTextAppender out(frame);
    json::write_record_with<CurrentDayProductPricesPage, kContentMember>(
        out, page, [&frame, &items_at](json::JsonTextAppender& list) {
          list.raw("[");
          list.flush();
          items_at = frame.size();
          list.raw("]");
        });
    out.flush();
  }
  CurrentDayProductPricesPageText text;
  text.pieces.reserve(items_text.size() + 2);
  text.pieces.push_back(frame.substr(0, items_at));
  for (std::string& piece : items_text) text.pieces.push_back(std::move(piece));
  text.pieces.push_back(frame.substr(items_at));
  return text;
}

}  // namespace

std::size_t CurrentDayProductPricesPageText::size() const noexcept {
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  return size;
}

std::string CurrentDayProductPricesPageText::joined() const {
  std::string text;
  text.reserve(size());
  for (const std::string& piece : pieces) text += piece;
  return text;
}

CurrentDayProductPricesPageTextReader::CurrentDayProductPricesPageTextReader(
    std::optional<json::MemberSelection> item_fields)
    : item_fields_(std::move(item_fields)),
      page_(
          piece_, [this] { after_item(); }, item_fields_ ? &*item_fields_ : nullptr) {
  piece_.reserve(kItemsPieceRoom);
}

void CurrentDayProductPricesPageTextReader::read(std::string_view piece) { page_.read(piece); }

void CurrentDayProductPricesPageTextReader::after_item() {
  ++items_;
  if (piece_.size() < kItemsPieceSize) return;
  items_text_.push_back(std::move(piece_));
  piece_ = std::string();
  piece_.reserve(kItemsPieceRoom);
}

Result<CurrentDayProductPricesPageText, json::JsonError>
CurrentDayProductPricesPageTextReader::finish() {
  auto page = page_.finish();
  if (!page) return fail(std::move(page).error());
  if (!piece_.empty()) items_text_.push_back(std::move(piece_));
  CurrentDayProductPricesPageText text = page_around(*page, std::move(items_text_));
  text.items = items_;
  return text;
}

}  // namespace valmora::product_api
