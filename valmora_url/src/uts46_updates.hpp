#pragma once

#include <string>
#include <string_view>

namespace valmora::url::detail {

// Brings valid UTF-8 domain text up to the UTS #46 mapping of Unicode 16
// where the ICU of Debian 12 (Unicode 15.0) still differs, and turns the
// ideographic and full-width full stops into ".", so that labels can be
// counted by their dots.
std::string apply_newer_uts46_mappings(std::string_view domain);

}  // namespace valmora::url::detail
