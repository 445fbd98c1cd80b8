#pragma once

#include <cstddef>
#include <string>

// The bodies the canned-body server answers with, shaped like the remote
// price API's answers and made reproducibly from fixed seeds.
namespace valmora::end_to_end {

std::string version_body();
// A JSON array of `branches` vendor branches, about 210 bytes each.
std::string vendor_list_body(std::size_t branches);
// A price page of exactly `items` items (about 1 KB each).
std::string price_page_of_items(std::size_t items);
// A price page of as many items as it takes to reach `bytes` bytes.
std::string price_page_of_bytes(std::size_t bytes);
// As many small items (about 1.1 KB, with members the server skips) as reach
// `bytes` bytes.
std::string small_item_price_page_of_bytes(std::size_t bytes);

}  // namespace valmora::end_to_end
