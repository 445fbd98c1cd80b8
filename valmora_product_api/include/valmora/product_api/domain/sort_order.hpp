#pragma once

#include <cstdint>
#include <string_view>

namespace valmora::product_api {

// Direction in which the remote API sorts the prices.
enum class SortOrder : std::uint8_t { Asc, Desc };

// The wire text: "asc" or "desc".
std::string_view to_string(SortOrder order) noexcept;

}  // namespace valmora::product_api
