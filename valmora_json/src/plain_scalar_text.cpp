/*
 * Measures a leading quoted string of unescaped plain ASCII, giving 0 for anything else.
 */
#include "valmora/json/plain_scalar_text.hpp"

#include "string_scan.hpp"

namespace valmora::json {

std::size_t plain_string_size(std::string_view text) noexcept {
  if (text.empty() || text.front() != '"') return 0;
  const char* const end = text.data() + text.size();
  const char* const close = detail::skip_read_plain(text.data() + 1, end);
  if (close == end || *close != '"') return 0;
  // Both quotes count and later text is ignored: "ab",1 gives 4.
  return static_cast<std::size_t>(close + 1 - text.data());
}

}  // namespace valmora::json
