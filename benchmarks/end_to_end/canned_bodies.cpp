/*
 * Makes the JSON bodies as strings. The vendor list is formatted here from the loop index alone,
 * so the same count gives the same text, while each price page comes from a generator constructed
 * for that call.
 */
#include "canned_bodies.hpp"

#include <cstdio>

#include "pages/price_page_generator.hpp"

namespace valmora::end_to_end {

std::string version_body() { return R"({"version":"2.7.1"})"; }

std::string vendor_list_body(std::size_t branches) {
  std::string body = "[";
  char buffer[320];
  for (std::size_t i = 0; i < branches; ++i) {
    if (i > 0) body += ',';
    // 997 and 991 are different primes, so a pair of coordinates first repeats after 997 * 991 =
    // 988027 branches.
    const double lat = 45.0 + static_cast<double>(i % 997) * 0.001731;
    const double lng = 13.5 + static_cast<double>(i % 991) * 0.002917;
    const int length = std::snprintf(
        buffer, sizeof buffer,
        R"({"branchId":"%zu-%04zu","branchName":"Supermarket %zu, Ulica Kralja Tomislava",)"
        R"("companyId":"%zu","address":{"city":"Grad %zu","streetNumber":"Ulica )"
        R"(\u017derava %zu"},"location":{"lat":%.6f,"lng":%.6f}})",
        1 + i % 9, i, i, 1 + i % 9, i % 40, 1 + i % 120, lat, lng);
    body.append(buffer, static_cast<std::size_t>(length));
  }
  body += ']';
  return body;
}

std::string price_page_of_items(std::size_t items) {
  return test_support::PricePageGenerator().page_of_items(items);
}

std::string price_page_of_bytes(std::size_t bytes) {
  return test_support::PricePageGenerator().page_of_bytes(bytes);
}

std::string small_item_price_page_of_bytes(std::size_t bytes) {
  return test_support::PricePageGenerator().small_item_page_of_bytes(bytes);
}

}  // namespace valmora::end_to_end
