#include "secret_redaction.hpp"

namespace valmora::web_client {

namespace {

bool is_segment_end(char c) { return c == '/' || c == '\\' || c == '?' || c == '#'; }

}  // namespace

std::string redact_password(std::string_view text) {
  std::size_t segment_start = 0;
  while (segment_start <= text.size()) {
    std::size_t segment_end = segment_start;
    while (segment_end < text.size() && !is_segment_end(text[segment_end])) ++segment_end;
    const std::string_view segment = text.substr(segment_start, segment_end - segment_start);
    const std::size_t at = segment.rfind('@');
    if (at != std::string_view::npos) {
      const std::size_t colon = segment.substr(0, at).find(':');
      if (colon == std::string_view::npos || colon + 1 == at) return std::string(text);
      std::string out;
      out.reserve(text.size());
      out.append(text.substr(0, segment_start + colon + 1));
      out.append("***");
      out.append(text.substr(segment_start + at));
      return out;
    }
    segment_start = segment_end + 1;
  }
  return std::string(text);
}

}  // namespace valmora::web_client
