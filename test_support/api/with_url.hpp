#pragma once

#include <string>

namespace valmora::test_support {

// `text` with every "{url}" replaced by `url`, so that tables can state
// messages before the server's port is known.
inline std::string with_url(std::string text, const std::string& url) {
  const std::string mark = "{url}";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), url);
    at += url.size();
  }
  return text;
}

}  // namespace valmora::test_support
