// libFuzzer entry: any bytes, split into a base and a reference, must parse
// to a URL or fail, and a URL must read back from its own href unchanged,
// also after query pairs are appended.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/url/url.hpp"

namespace {

void check_stable(const valmora::url::Url& url) {
  const auto again = valmora::url::Url::parse(url.href());
  if (!again || !(*again == url)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A NUL byte separates an optional base from the input.
  const std::size_t split = text.find('\0');
  const std::string_view input = split == std::string_view::npos ? text : text.substr(split + 1);
  std::optional<valmora::url::Url> base;
  if (split != std::string_view::npos) {
    base = valmora::url::Url::parse(text.substr(0, split));
    if (base) check_stable(*base);
  }
  auto url = valmora::url::Url::parse(input, base ? &*base : nullptr);
  if (!url) return 0;
  check_stable(*url);
  (void)url->redacted();
  const std::vector<std::pair<std::string, std::string>> pairs = {{std::string(input), "a b&c"}};
  url->append_query_pairs(pairs);
  check_stable(*url);
  return 0;
}
