// Figures for the JSON layer: one JSON-RPC exchange as the server handles it,
// and whole documents the size of large price pages (MB/s).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_writer.hpp"

#if defined(VALMORA_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

namespace {

using namespace valmora::json;

// BM_RequestRoundTrip looks up "id" in this object and dereferences the outcome untested, so the
// text must stay an object with that member.
const std::string kRequest =
    R"({"jsonrpc":"2.0","id":42,"method":"product-prices.current-day.get","params":)"
    R"({"branch_ids":[101,102,103],"sort_by":"price","sort_order":"asc","category":"dairy",)"
    R"("only_discounted":false,"include_inactive":true,"page":1,"page_size":50}})";

// A response the size of a short vendor list.
std::string make_response() {
  std::string text = R"({"jsonrpc":"2.0","id":42,"result":{"vendors":[)";
  for (int i = 0; i < 20; ++i) {
    if (i != 0) text += ',';
    text +=
        R"({"id":)" + std::to_string(1000 + i) + R"(,"name":"Branch \u05d7\u05d9\u05e4\u05d4 )" +
        std::to_string(i) + R"(","company":"Retail Chain Ltd.","address":{"street":"Main St. )" +
        std::to_string(i) + R"(","city":"Haifa","zip":"3100000"},"location":{"latitude":32.794)" +
        std::to_string(i) + R"(,"longitude":34.9896)" + std::to_string(i) + "}}";
  }
  text += "]}}";
  return text;
}

// A price page of about `bytes` bytes: many items with text (some of it
// Hebrew), prices as fractions, codes as integers and nested branch prices.
std::string make_price_page(std::size_t bytes) {
  std::string text = R"({"page":1,"pageSize":5000,"total":123456,"items":[)";
  // The size is tested only between items, so the page can exceed `bytes` by part of an item and
  // the closing brackets.
  for (std::uint64_t i = 0; text.size() < bytes; ++i) {
    if (i != 0) text += ',';
    // The backslashes around North stay in the text and must be unescaped, whereas the Hebrew item
    // name is plain UTF-8 without escapes.
    text += R"({"itemCode":"72900000)" + std::to_string(10000 + i) +
            R"(","itemName":"חלב טרי 3% בקרטון 1 ליטר )" + std::to_string(i) +
            R"(","manufacturer":{"name":"Dairy Coop \"North\"","country":"IL"},)" +
            R"("unitOfMeasure":"liter","quantity":1.0,"isWeighted":false,"category":null,)" +
            R"("updatedAt":"2024-05-01T08:00:00+03:00","prices":[)";
    for (std::uint64_t branch = 0; branch < 4; ++branch) {
      if (branch != 0) text += ',';
      // For i = 1 and branch = 2 the price is 5 + 9 % 50 = 14, a point and 3, so 14.3, and the
      // unit price is 0.13. The discount adds a sign and an exponent to the number forms read.
      text += R"({"branchId":)" + std::to_string(100 + branch) + R"(,"price":)" +
              std::to_string(5 + (i * 7 + branch) % 50) + "." + std::to_string((i + branch) % 100) +
              R"(,"unitPrice":0.)" + std::to_string(10 + (i + branch) % 89) +
              R"(,"discount":-0.5e-1})";
    }
    text += "]}";
  }
  text += "]}";
  return text;
}

// Called after the timing loop, when the iteration count is complete; the rate comes from the
// total of bytes over all iterations.
void set_bytes(benchmark::State& state, std::size_t bytes_per_iteration) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes_per_iteration));
}

// The 4 MiB page is built on the first call and shared from then on. Callers fetch it before their
// loop, which keeps its construction out of the measured time.
const std::string& price_page() {
  static const std::string page = make_price_page(4 << 20);
  return page;
}

void BM_ParseRequest(benchmark::State& state) {
  for (auto _ : state) {
    // The value is destroyed at the end of each pass, so the time includes freeing the parsed tree
    // as well as building it.
    auto value = parse_json(kRequest);
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state, kRequest.size());
}
BENCHMARK(BM_ParseRequest);

void BM_WriteResponse(benchmark::State& state) {
  // Parsing happens before the loop, so only writing is timed. The output string also lives
  // outside it, so its capacity can be reused from pass to pass.
  const JsonValue response = *parse_json(make_response());
  std::string out;
  for (auto _ : state) {
    out.clear();
    write_json(out, response);
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, out.size());
}
BENCHMARK(BM_WriteResponse);

// The whole exchange: parse the request, then write the response line with
// the request's id and a result of the size of a vendor list.
void BM_RequestRoundTrip(benchmark::State& state) {
  // The complete response, with its own jsonrpc and id, serves as the result, so the line nests
  // one envelope in another. Only its size matters here.
  const JsonValue result = *parse_json(make_response());
  std::string line;
  for (auto _ : state) {
    auto request = parse_json(kRequest);
    line.clear();
    line += R"({"jsonrpc":"2.0","id":)";
    write_json(line, *request->as_object().find("id"));
    line += R"(,"result":)";
    write_json(line, result);
    line += '}';
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(BM_RequestRoundTrip);

void BM_SkipPricePage(benchmark::State& state) {
  const std::string& page = price_page();
  for (auto _ : state) {
    JsonReader reader(page);
    if (!reader.skip_value() || !reader.finish()) {
      // SkipWithError marks the run as failed but does not leave the loop, hence the break.
      state.SkipWithError("the page did not validate");
      break;
    }
  }
  set_bytes(state, page.size());
}
BENCHMARK(BM_SkipPricePage)->Unit(benchmark::kMillisecond);

// Reads every value of a text through the pull calls, the way a record
// decoder does: names as views, strings into one reused buffer.
bool read_all(JsonReader& reader, std::string& buffer, double& sum) {
  // depth equals the number of entries in in_object, whose last entry tells whether the innermost
  // open container is an object. Both must change together, or the wrong next call is made.
  std::size_t depth = 0;
  std::vector<bool> in_object;
  // Each turn reads one value or opens one container. For {"a":[1]} it opens the object, gets the
  // name a, opens the array, is told of an element and reads 1; then the inner loop closes array
  // and object, and depth 0 ends the read.
  for (;;) {
    auto kind = reader.peek_kind();
    if (!kind) return false;
    switch (*kind) {
      case JsonKind::Null:
        if (!reader.read_null()) return false;
        break;
      case JsonKind::Boolean:
        if (!reader.read_bool()) return false;
        break;
      case JsonKind::Number: {
        auto number = reader.read_number();
        if (!number) return false;
        // Numbers and name lengths go into sum so that the reads have a result the compiler must
        // keep.
        sum += number->as_double();
        break;
      }
      case JsonKind::String:
        buffer.clear();
        if (!reader.read_string(buffer)) return false;
        break;
      case JsonKind::Array:
        if (!reader.begin_array()) return false;
        in_object.push_back(false);
        ++depth;
        break;
      case JsonKind::Object:
        if (!reader.begin_object()) return false;
        in_object.push_back(true);
        ++depth;
        break;
    }
    // Find the next value to read, closing containers that end.
    for (;;) {
      // A bare scalar ends here as well as a closed outermost container. Whatever follows the
      // value is left to the caller's finish().
      if (depth == 0) return true;
      if (in_object.back()) {
        auto name = reader.next_member();
        if (!name) return false;
        // Two tests are needed: the outer one tells a failed read, the inner one whether a member
        // was found. No member means the object has ended, and control falls through to the pop.
        if (*name) {
          sum += static_cast<double>((*name)->size());
          break;
        }
      } else {
        auto more = reader.next_element();
        if (!more) return false;
        if (*more) break;
      }
      in_object.pop_back();
      --depth;
    }
  }
}

void BM_ReadPricePage(benchmark::State& state) {
  const std::string& page = price_page();
  std::string buffer;
  double sum = 0;
  for (auto _ : state) {
    JsonReader reader(page);
    if (!read_all(reader, buffer, sum) || !reader.finish()) {
      state.SkipWithError("the page did not read");
      break;
    }
  }
  benchmark::DoNotOptimize(sum);
  set_bytes(state, page.size());
}
BENCHMARK(BM_ReadPricePage)->Unit(benchmark::kMillisecond);

void BM_ParsePricePage(benchmark::State& state) {
  const std::string& page = price_page();
  for (auto _ : state) {
    // This builds a whole tree, while BM_ReadPricePage visits the same values and keeps none, so
    // the gap between the two shows what the tree costs.
    auto value = parse_json(page);
    if (!value) {
      state.SkipWithError("the page did not parse");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
  set_bytes(state, page.size());
}
BENCHMARK(BM_ParsePricePage)->Unit(benchmark::kMillisecond);

void BM_WritePricePage(benchmark::State& state) {
  const JsonValue value = *parse_json(price_page());
  std::string out;
  for (auto _ : state) {
    out.clear();
    write_json(out, value);
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, out.size());
}
BENCHMARK(BM_WritePricePage)->Unit(benchmark::kMillisecond);

#if defined(VALMORA_HAVE_SIMDJSON)
// The yardstick: simdjson's DOM parser, which also validates the whole text.
void BM_SimdjsonDomPricePage(benchmark::State& state) {
  // simdjson may read past the end of its input, so the page is copied once, before timing, into a
  // string with the padding it requires.
  const simdjson::padded_string page(price_page());
  // One parser serves all passes and reuses its buffers. The root element refers to memory the
  // parser owns and is valid only until the next parse.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(page).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson refused the page");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
  set_bytes(state, page.size());
}
BENCHMARK(BM_SimdjsonDomPricePage)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
