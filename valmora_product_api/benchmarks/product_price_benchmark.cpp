#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page_text.hpp"
#include "pages/price_page_generator.hpp"
#include "product_price_value_tree.hpp"
#include "valmora/base/heap_tuning.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"

// Decoding a price page and writing it out again as result JSON, beside a
// warm simdjson DOM parse of the same bytes as the yardstick. The argument
// picks the page: 0 = 20 items, 1 = 1,000 items, 2 = about 20 MB.

namespace valmora::product_api {
namespace {

const std::string& page_body(std::int64_t which) {
  static const std::string small = test_support::PricePageGenerator().page_of_items(20);
  static const std::string medium = test_support::PricePageGenerator().page_of_items(1000);
  static const std::string large = test_support::PricePageGenerator().page_of_bytes(20u << 20);
  return which == 0 ? small : which == 1 ? medium : large;
}

// The page `body` decodes to; nothing, with the run skipped, when it does
// not decode. Timed loops use it too: moving the page out is a few pointer
// copies beside the decoding.
std::optional<CurrentDayProductPricesPage> decoded_or_skipped(benchmark::State& state,
                                                              const std::string& body) {
  auto decoded = decode_current_day_product_prices_page(body);
  if (!decoded) {
    state.SkipWithError(decoded.error().message.c_str());
    return std::nullopt;
  }
  return std::move(*decoded);
}

// A copy of `page` made outside the timed part, for a step that consumes
// the page it is given.
CurrentDayProductPricesPage untimed_copy(benchmark::State& state,
                                         const CurrentDayProductPricesPage& page) {
  state.PauseTiming();
  CurrentDayProductPricesPage copy = page;
  state.ResumeTiming();
  return copy;
}

void set_label(benchmark::State& state, const std::string& body) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
  state.counters["body_bytes"] = static_cast<double>(body.size());
}

void BM_SimdjsonDomParse(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  const simdjson::padded_string padded(body);
  simdjson::dom::parser parser;
  if (parser.allocate(padded.size()) != simdjson::SUCCESS) {
    state.SkipWithError("simdjson could not allocate");
    return;
  }
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson parse failed");
      return;
    }
    benchmark::DoNotOptimize(root);
  }
  set_label(state, body);
}

// The floor under any decoding: the strict reader validating the whole body
// without keeping anything.
void BM_ReaderSkipWholeBody(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  for (auto _ : state) {
    json::JsonReader reader(body);
    if (!reader.skip_value() || !reader.finish()) {
      state.SkipWithError("the body does not read");
      return;
    }
  }
  set_label(state, body);
}

void BM_Decode(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  for (auto _ : state) {
    auto page = decoded_or_skipped(state, body);
    if (!page) return;
    benchmark::DoNotOptimize(page);
  }
  set_label(state, body);
}

// Decode, build the result tree (to_json_value) and write it as text.
void BM_DecodeEncode(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  std::size_t written = 0;
  for (auto _ : state) {
    auto page = decoded_or_skipped(state, body);
    if (!page) return;
    const json::JsonValue value = to_json_value(std::move(*page));
    std::string text;
    json::write_json(text, value);
    written = text.size();
    benchmark::DoNotOptimize(text);
  }
  set_label(state, body);
  state.counters["text_bytes"] = static_cast<double>(written);
}

// Decode and write the records straight to text, as the server does: the
// same text as the tree gives, without building it.
void BM_DecodeWriteDirect(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  for (auto _ : state) {
    auto page = decoded_or_skipped(state, body);
    if (!page) return;
    std::string text;
    write_page_text(text, *page);
    benchmark::DoNotOptimize(text);
  }
  set_label(state, body);
}

// Read the body in pieces of 16 KiB straight into the answer's text, as the
// server does when it streams a page: no page of records is kept.
void read_into_text(benchmark::State& state,
                    const std::optional<json::MemberSelection>& item_fields) {
  const std::string& body = page_body(state.range(0));
  constexpr std::size_t kPiece = std::size_t{16} << 10;
  for (auto _ : state) {
    CurrentDayProductPricesPageTextReader reader(item_fields);
    for (std::size_t at = 0; at < body.size(); at += kPiece) {
      reader.read(std::string_view(body).substr(at, kPiece));
    }
    auto text = reader.finish();
    if (!text) {
      state.SkipWithError(text.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(text);
  }
  set_label(state, body);
}

void BM_ReadIntoText(benchmark::State& state) { read_into_text(state, std::nullopt); }

// The same with each item trimmed to the four members a model asks for most.
void BM_ReadIntoTextWithFields(benchmark::State& state) {
  const std::vector<std::string> paths = {"ean", "productDetails.productName", "prices.price",
                                          "prices.promoPrice"};
  read_into_text(state, select_item_fields(paths).value());
}

// Building the result tree alone.
void BM_ToJsonValue(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  const std::optional<CurrentDayProductPricesPage> decoded = decoded_or_skipped(state, body);
  if (!decoded) return;
  for (auto _ : state) {
    json::JsonValue value = to_json_value(untimed_copy(state, *decoded));
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    value = json::JsonValue();
    state.ResumeTiming();
  }
  set_label(state, body);
}

// Writing a built result tree alone.
void BM_WriteJsonValue(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  const std::optional<CurrentDayProductPricesPage> decoded = decoded_or_skipped(state, body);
  if (!decoded) return;
  const json::JsonValue value = to_json_value(*decoded);
  for (auto _ : state) {
    std::string text;
    json::write_json(text, value);
    benchmark::DoNotOptimize(text);
  }
  set_label(state, body);
}

// The encoding half alone: tree building and writing.
void BM_Encode(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  const std::optional<CurrentDayProductPricesPage> decoded = decoded_or_skipped(state, body);
  if (!decoded) return;
  for (auto _ : state) {
    const json::JsonValue value = to_json_value(untimed_copy(state, *decoded));
    std::string text;
    json::write_json(text, value);
    benchmark::DoNotOptimize(text);
  }
  set_label(state, body);
}

// For comparison: the generic road through a JsonValue tree of the body.
void BM_GenericJsonValueParseWrite(benchmark::State& state) {
  const std::string& body = page_body(state.range(0));
  for (auto _ : state) {
    auto value = json::parse_json(body);
    if (!value) {
      state.SkipWithError(value.error().message.c_str());
      return;
    }
    std::string text;
    json::write_json(text, *value);
    benchmark::DoNotOptimize(text);
  }
  set_label(state, body);
}

BENCHMARK(BM_SimdjsonDomParse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderSkipWholeBody)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeEncode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeWriteDirect)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoTextWithFields)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToJsonValue)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJsonValue)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenericJsonValueParseWrite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace valmora::product_api

// The server keeps freed memory for the next answer; so do these runs.
int main(int argc, char** argv) {
  valmora::tune_heap_for_large_answers();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
