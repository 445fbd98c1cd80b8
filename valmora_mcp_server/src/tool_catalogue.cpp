/*
 * Holds the fixed list of tools that the server offers, with the texts a model reads to choose and
 * call them. The rest of the server walks the list through a span, turns an RPC method name into a
 * tool name, and finds the entry again from the name a caller gives.
 */
#include "valmora/mcp_server/tool_catalogue.hpp"

#include <array>
#include <string>
#include <string_view>

#include "valmora/rpc_server/application/rpc_application.hpp"

namespace valmora::mcp_server {

namespace {

namespace application = rpc_server::application;

// The order here is the order in which tools_list_result lists the tools. The two flags at the end
// of an entry are given only for the product price tool, whose answer comes in pages and can be
// trimmed with fields.
constexpr std::array kTools{
    Tool{
        application::kVersionGetMethod,
        "Price API version",
        "Returns the version of the retail price service's API as {\"version\": \"...\"}. "
        "Takes no arguments. Useful to check that the price service can be reached.",
    },
    Tool{
        application::kVendorGetMethod,
        "Vendor branches (shops)",
        "Lists every vendor branch (shop) the retail price service knows, as {\"vendors\": "
        "[...]}: each with branch_id, branch_name, company_id, address (city, street_number) "
        "and location (lat, lng). Takes no arguments. The branch_id values are what "
        "product_prices_current_day_get takes in branchIds.",
    },
    Tool{
        application::kProductPricesCurrentDayGetMethod,
        "Today's product prices at branches",
        "Returns one page of today's product prices (the current day only, no history) at the "
        "given branches, as {\"product_prices\": {\"content\": [...], \"count\", \"page\", "
        "\"size\"}}. Each item is one product with its details (name, EAN, package size and "
        "unit, manufacturers, origin) and its prices at the requested branches (price with and "
        "without tax, unit price, promotion price and dates). branchIds is required: branch_id "
        "values from vendor_get. Optional: orderBy (productName, price, unitPrice or ean), "
        "sortOrder (\"asc\" or \"desc\"), categoryId, onlyInMyBranches (true: only products sold "
        "at one of the branches), groupByVendor (true: one item per product and company), page "
        "(counted from 0), size (items per page, 1 to 1000) and fields (the members of each item "
        "to keep). count is the number of all matching items; ask for the next page to see more. "
        "The price service has no search by product name: page through an order such as price "
        "and pick the products by name yourself. Every item is long: keep size small (10 to 50) "
        "and name the members you need in fields, such as [\"ean\", "
        "\"productDetails.productName\", \"prices.price\", \"prices.promoPrice\"].",
        true,
        true,
    },
};

}  // namespace

std::span<const Tool> tools() { return kTools; }

// Dots and hyphens both become underscores, so "a.b-c" gives "a_b_c". The mapping cannot be
// undone, since two methods that differ only in these characters would share one name.
std::string tool_name(std::string_view method) {
  std::string name(method);
  for (char& character : name) {
    if (character == '.' || character == '-') character = '_';
  }
  return name;
}

// Maps each method forwards and compares, as a tool name cannot be turned back into its method.
// The pointer refers to the static table, so it stays valid; an unknown name gives null.
const Tool* find_tool(std::string_view name) {
  for (const Tool& tool : kTools) {
    if (tool_name(tool.method) == name) return &tool;
  }
  return nullptr;
}

}  // namespace valmora::mcp_server
