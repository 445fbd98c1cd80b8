// Decode + write of a price page of about 20 MB as a ratio to a warm
// simdjson DOM parse of the same bytes. The two alternate, round after
// round, and each round's ratio is taken on its own, so a machine whose
// speed drifts (a shared one) still gives a steady ratio. Prints the median
// time of each and the median of the round ratios.
//
// Usage: valmora_product_api_yardstick_ratio [rounds] [decode|tree]
// With "decode" the page is only decoded (and dropped), not written; with
// "tree" it is written through its JSON value tree, as to_json_value gives
// it, instead of straight from the records as the server does.

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "page_text.hpp"
#include "pages/price_page_generator.hpp"
#include "product_price_value_tree.hpp"
#include "valmora/base/heap_tuning.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class Work>
double milliseconds_of(Work&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace valmora;
  tune_heap_for_large_answers();  // as the server does
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string_view mode = argc > 2 ? argv[2] : "write";
  const bool decode_only = mode == "decode";
  const bool through_tree = mode == "tree";

  const std::string body = test_support::PricePageGenerator().page_of_bytes(std::size_t{20} << 20);
  const simdjson::padded_string padded(body);
  simdjson::dom::parser parser;
  bool failed = false;

  const auto yardstick = [&] {
    simdjson::dom::element root;
    failed = failed || parser.parse(padded).get(root) != simdjson::SUCCESS;
  };
  const auto ours = [&] {
    auto page = product_api::decode_current_day_product_prices_page(body);
    failed = failed || !page;
    if (page && !decode_only) {
      std::string text;
      if (through_tree) {
        json::write_json(text, product_api::to_json_value(std::move(*page)));
      } else {
        product_api::write_page_text(text, *page);
      }
      failed = failed || text.empty();
    }
  };

  // One untimed round of each, so that both start warm.
  yardstick();
  ours();
  std::vector<double> yardstick_ms;
  std::vector<double> ours_ms;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    yardstick_ms.push_back(milliseconds_of(yardstick));
    ours_ms.push_back(milliseconds_of(ours));
    ratios.push_back(ours_ms.back() / yardstick_ms.back());
  }
  if (failed) {
    (void)std::fputs("a parse or a decode failed\n", stderr);
    return 1;
  }
  std::printf("body %zu bytes, %d rounds\n", body.size(), rounds);
  std::printf("simdjson DOM parse      median %7.1f ms\n", median(yardstick_ms));
  std::printf("%-23s median %7.1f ms\n",
              decode_only    ? "decode"
              : through_tree ? "decode + tree + write"
                             : "decode + write",
              median(ours_ms));
  std::printf("ratio (median of rounds) %.2f (best round %.2f)\n", median(ratios),
              *std::min_element(ratios.begin(), ratios.end()));
  return 0;
}
