#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace valmora::url::detail {

// Appends the form-urlencoded pairs to `out`, joined by "&".
void append_form_urlencoded(std::string& out,
                            std::span<const std::pair<std::string, std::string>> pairs);

// An upper bound of the length that append_form_urlencoded adds.
std::size_t form_urlencoded_size_bound(
    std::span<const std::pair<std::string, std::string>> pairs) noexcept;

}  // namespace valmora::url::detail
