#include "pruned_page_text.hpp"

#include <string_view>
#include <utility>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::product_api {

namespace {

// `value` with only the members that `paths` name, the slow way: an object
// keeps each member that a path begins with, whole when the path ends
// there; a list is pruned element by element.
json::JsonValue pruned(const json::JsonValue& value, const std::vector<std::string_view>& paths) {
  if (value.is_array()) {
    json::JsonArray elements;
    for (const json::JsonValue& element : value.as_array()) {
      elements.push_back(pruned(element, paths));
    }
    return json::JsonValue(std::move(elements));
  }
  if (!value.is_object()) return value;
  json::JsonObject kept;
  for (const json::JsonMember& member : value.as_object()) {
    std::vector<std::string_view> inner;
    bool whole = false;
    for (const std::string_view path : paths) {
      if (path == member.name) whole = true;
      if (path.starts_with(member.name + ".")) inner.push_back(path.substr(member.name.size() + 1));
    }
    if (whole) {
      kept.insert_or_assign(member.name, member.value);
    } else if (!inner.empty()) {
      kept.insert_or_assign(member.name,
                            member.value.is_null() ? member.value : pruned(member.value, inner));
    }
  }
  return json::JsonValue(std::move(kept));
}

}  // namespace

std::string pruned_page_text(const CurrentDayProductPricesPage& page,
                             const std::vector<std::string>& paths) {
  std::string whole;
  json::write_record(whole, page);
  auto value = json::parse_json(whole);
  if (!value) return {};  // the writer's text always parses
  std::vector<std::string_view> item_paths(paths.begin(), paths.end());
  bool some_of_prices = false;
  for (const std::string_view path : item_paths) some_of_prices |= path.starts_with("prices.");
  if (some_of_prices) item_paths.emplace_back("prices.branchId");
  json::JsonValue& content = *value->as_object().find("content");
  content = pruned(content, item_paths);
  return json::to_json(*value);
}

}  // namespace valmora::product_api
