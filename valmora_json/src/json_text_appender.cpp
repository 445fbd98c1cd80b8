#include "valmora/json/json_text_appender.hpp"

#include "string_scan.hpp"

namespace valmora::json {

void JsonTextAppender::string(std::string_view text) {
  // Most strings need no escape and are copied whole; the others, and any
  // too long for the buffer, go through the string writer.
  const char* const end = text.data() + text.size();
  if (text.size() + 2 <= kCapacity && detail::skip_write_plain(text.data(), end) == end) {
    quoted(text);
    return;
  }
  flush();
  write_json_string(out_, text);
}

}  // namespace valmora::json
