// Peak memory of one decode and re-encode of a price page of about 20 MB.
// Prints the resident memory after each step, the peak, and the peak above
// the held body as a multiple of the body size. Run it alone (or under
// /usr/bin/time -v) so that nothing else raises the peak. With the argument
// "direct" the records are written straight to text instead of through the
// result tree; with "reserve" the text is given room for the body's size
// (plus a sixteenth) before writing.

#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

#include "page_text.hpp"
#include "pages/price_page_generator.hpp"
#include "product_price_value_tree.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"

namespace {

// Resident set size now, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages_total = 0;
  std::size_t pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return pages_resident * 4096;
}

// Highest resident set size so far, in bytes.
std::size_t peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  using namespace valmora;
  bool direct = false;
  bool reserve = false;  // give the text the size of the body up front
  for (int i = 1; i < argc; ++i) {
    direct = direct || std::string_view(argv[i]) == "direct";
    reserve = reserve || std::string_view(argv[i]) == "reserve";
  }
  const std::string body = test_support::PricePageGenerator().page_of_bytes(std::size_t{20} << 20);
  const std::size_t before = resident_bytes();

  std::size_t text_size = 0;
  {
    auto page = product_api::decode_current_day_product_prices_page(body);
    if (!page) {
      std::fprintf(stderr, "decoding failed: %s\n", page.error().message.c_str());
      return 1;
    }
    std::printf("after decoding: resident %.1f MiB\n", mib(resident_bytes()));
    std::string text;
    if (reserve) text.reserve(body.size() + body.size() / 16);
    if (direct) {
      product_api::write_page_text(text, *page);
    } else {
      const json::JsonValue value = product_api::to_json_value(std::move(*page));
      std::printf("after building the tree: resident %.1f MiB\n", mib(resident_bytes()));
      json::write_json(text, value);
    }
    std::printf("after writing: resident %.1f MiB\n", mib(resident_bytes()));
    text_size = text.size();
  }

  const std::size_t peak = peak_resident_bytes();
  std::printf("body %.1f MiB, text %.1f MiB, resident before %.1f MiB, peak %.1f MiB\n",
              mib(body.size()), mib(text_size), mib(before), mib(peak));
  std::printf("peak above the held body: %.1f MiB = %.2f x body; whole peak = %.2f x body\n",
              mib(peak - before),
              static_cast<double>(peak - before) / static_cast<double>(body.size()),
              static_cast<double>(peak) / static_cast<double>(body.size()));
  return 0;
}
