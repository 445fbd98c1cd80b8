// A small stand-in for the retail price service's REST API, for the
// demonstration and for trying the server by hand. It serves the version,
// the vendor branches and the current-day prices of a fixed catalogue over
// HTTP on 127.0.0.1, on the port given as the first argument (0 picks a free
// one), and prints "listening on PORT" once it accepts connections. It runs
// until it is stopped by a signal.
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"

namespace {

using valmora::json::JsonArray;
using valmora::json::JsonObject;
using valmora::json::JsonValue;

// The company is plain text repeated in each branch; there is no company table to look it up in.
struct Branch {
  const char* id;
  const char* name;
  const char* company;
  const char* city;
  const char* street;
  double lat;
  double lng;
};

// The base price is for the whole package, and package_size is counted in the unit. Rye bread at
// 2.89 for 0.75 kg therefore has a unit price of 3.85.
struct Product {
  const char* key;
  const char* ean;
  const char* name;
  const char* unit;
  double package_size;
  double base_price;
};

// The order matters: a branch's position here sets its price surcharge in price_at, so moving an
// entry changes its prices.
constexpr Branch kBranches[] = {
    {"1001", "Riverside Market", "fresh-foods", "Lakeside", "Harbour Road 4", 48.2082, 16.3738},
    {"1002", "Old Town Grocer", "fresh-foods", "Lakeside", "Market Square 12", 48.2105, 16.3655},
    {"2001", "Hilltop Discount", "value-mart", "Northfield", "Ridge Way 88", 47.0707, 15.4395},
};

constexpr Product kProducts[] = {
    {"p-0001", "9001234000017", "Whole milk 3.5%", "l", 1.0, 1.49},
    {"p-0002", "9001234000024", "Rye bread", "kg", 0.75, 2.89},
    {"p-0003", "9001234000031", "Free-range eggs, 10 pcs", "pcs", 10.0, 3.99},
    {"p-0004", "9001234000048", "Apples, Gala", "kg", 1.0, 2.49},
    {"p-0005", "9001234000055", "Ground coffee", "kg", 0.5, 6.79},
    {"p-0006", "9001234000062", "Butter", "kg", 0.25, 2.29},
    {"p-0007", "9001234000079", "Olive oil, extra virgin", "l", 0.75, 8.99},
    {"p-0008", "9001234000086", "Spaghetti", "kg", 0.5, 1.19},
};

// A name given twice keeps its last value. The members of an initializer list are const, so each
// value is copied into the object.
JsonObject object(std::initializer_list<std::pair<const char*, JsonValue>> members) {
  JsonObject result;
  for (const auto& [name, value] : members) result.insert_or_assign(name, value);
  return result;
}

// An empty text gives no parts, and a separator at the end adds none: "1001," gives one part. Two
// separators in a row do give an empty part, which matches no branch id.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
  return parts;
}

// The fallback stands in only for a parameter that is absent. One that is present but does not
// start with a number reads as 0.
std::uint64_t number_param(const httplib::Request& request, const char* name,
                           std::uint64_t fallback) {
  if (!request.has_param(name)) return fallback;
  return std::strtoull(request.get_param_value(name).c_str(), nullptr, 10);
}

// Prices differ a little from branch to branch so that sorting shows.
double price_at(const Product& product, std::size_t branch_index) {
  // Whole milk costs 1.49 at the first branch, 1.59 at the second and 1.69 at the third.
  return product.base_price + 0.1 * static_cast<double>(branch_index);
}

// Money as a shop shows it: whole cents.
double cents(double amount) { return std::round(amount * 100.0) / 100.0; }

// The branches are indexes into kBranches and must not be empty, because the company is taken from
// the first one. The derived amounts start from the price already rounded to cents, so they agree
// with the price shown: 1.49 gives 1.35 without the 10 percent tax, from 1.49 / 1.1.
JsonValue price_item(const Product& product, const std::vector<std::size_t>& branches) {
  JsonArray prices;
  for (std::size_t index : branches) {
    const double price = cents(price_at(product, index));
    prices.emplace_back(object({{"branchId", kBranches[index].id},
                                {"price", price},
                                {"priceWoTax", cents(price / 1.1)},
                                {"taxPerc", 10.0},
                                {"unitPrice", cents(price / product.package_size)}}));
  }
  return object({{"productKey", product.key},
                 {"ean", product.ean},
                 {"internalId", std::string("int-") + product.key},
                 {"companyId", kBranches[branches.front()].company},
                 {"reportDate", "2026-12-15"},
                 {"productDetails", object({{"productName", product.name},
                                            {"unit", product.unit},
                                            {"packageSize", product.package_size},
                                            {"countrySpecifications", JsonObject()}})},
                 {"prices", std::move(prices)}});
}

// Resolves the branch ids, sorts the whole catalogue, then cuts out one page and prices only the
// products on it.
void serve_prices(const httplib::Request& request, httplib::Response& response) {
  std::vector<std::size_t> branches;
  for (const std::string& id : split(request.get_param_value("branchIds"), ',')) {
    for (std::size_t index = 0; index < std::size(kBranches); ++index) {
      // Indexes are kept in the order of the request, which is also the order of the prices in
      // each item. Unknown ids are skipped, and an id given twice is listed twice.
      if (id == kBranches[index].id) branches.push_back(index);
    }
  }
  // A missing branchIds parameter ends here too, since it reads as empty text. Going on without a
  // branch would break price_item, which needs at least one.
  if (branches.empty()) {
    response.status = 400;
    response.set_content(R"({"message":"no known branch in branchIds"})", "application/json");
    return;
  }
  std::vector<const Product*> products;
  // The table is constant, so pointers to its entries are sorted instead.
  for (const Product& product : kProducts) products.push_back(&product);
  const bool by_price = request.get_param_value("orderBy") == "price";
  const bool descending = request.get_param_value("sortOrder") == "desc";
  // Comparing base prices is enough, because a branch adds the same amount to each product and so
  // keeps their order. Names are wrapped in std::string so that the text is compared, not the
  // pointers. Descending order swaps the operands rather than negating the result: equal items
  // must compare false both ways, as stable_sort requires. An orderBy other than "price" sorts by
  // name.
  std::stable_sort(products.begin(), products.end(), [&](const Product* a, const Product* b) {
    auto less = by_price ? a->base_price < b->base_price : std::string(a->name) < b->name;
    auto greater = by_price ? b->base_price < a->base_price : std::string(b->name) < a->name;
    return descending ? greater : less;
  });
  const std::uint64_t page = number_param(request, "page", 0);
  const std::uint64_t size = number_param(request, "size", 20);
  JsonArray content;
  // Pages count from 0: with size 3, page 1 holds indexes 3 to 5 and page 2 the last two, 6 and 7.
  // A page past the end has empty content, while count still gives the size of the whole
  // catalogue.
  for (std::uint64_t index = page * size; index < products.size() && index < (page + 1) * size;
       ++index) {
    content.push_back(price_item(*products[index], branches));
  }
  response.set_content(valmora::json::to_json(object({{"page", page},
                                                      {"size", size},
                                                      {"count", std::uint64_t{products.size()}},
                                                      {"content", std::move(content)}})),
                       "application/json");
}

void serve_vendors(const httplib::Request&, httplib::Response& response) {
  JsonArray vendors;
  for (const Branch& branch : kBranches) {
    vendors.emplace_back(
        object({{"branchId", branch.id},
                {"branchName", branch.name},
                {"companyId", branch.company},
                {"address", object({{"city", branch.city}, {"streetNumber", branch.street}})},
                {"location", object({{"lat", branch.lat}, {"lng", branch.lng}})}}));
  }
  response.set_content(valmora::json::to_json(std::move(vendors)), "application/json");
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number reads as 0 and so picks a free port as well.
  const int port = argc > 1 ? std::atoi(argv[1]) : 0;
  httplib::Server server;
  server.Get("/api/version", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"({"version":"2.7.1"})", "application/json");
  });
  server.Get("/api/vendor-branch", serve_vendors);
  server.Get("/api/product-prices/current-day", serve_prices);

  // Binding is kept apart from serving so that the port, which the system may have chosen, is
  // known before the call that blocks. Both ways of binding report failure as a negative number.
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  // std::endl flushes the line, so a program reading it through a pipe gets the port before the
  // server starts to block.
  std::cout << "listening on " << bound << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
