/*
 * Measures the RPC protocol in stages: decoding a request line, encoding a small and a large
 * response, and the whole loop from reading to writing. The request text and the responses are
 * built before the timed loops, so only the protocol work on them is counted. For the whole loop,
 * small in-memory types take the place of real input, output and request handling, which keeps
 * their own cost low.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "valmora/json/json_parse.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace {

using valmora::Result;
using valmora::json::JsonArray;
using valmora::json::JsonObject;
using valmora::json::JsonValue;
using valmora::rpc_server::ProcessError;
using valmora::rpc_server::domain::RpcRequest;
using valmora::rpc_server::domain::RpcResponse;

constexpr std::string_view kRequestLine =
    R"({"jsonrpc":"2.0","id":42,"method":"product-prices.current-day.get",)"
    R"("params":{"branch_ids":[101,102,103],"sort_by":"price","sort_order":"asc",)"
    R"("category":"dairy","in_stock":true,"page":2,"per_page":50}})";

void BM_DecodeRequest(benchmark::State& state) {
  for (auto _ : state) {
    auto request = valmora::rpc_server::domain::decode_rpc_request(kRequestLine);
    benchmark::DoNotOptimize(request);
  }
  // Bytes per iteration times iterations, which the report turns into throughput. The line is
  // counted without the newline that the loop benchmark adds.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kRequestLine.size()));
}
BENCHMARK(BM_DecodeRequest);

// A page of price records, about the size of one answer of the prices method.
RpcResponse price_page_response(std::size_t items) {
  JsonArray records;
  for (std::size_t i = 0; i < items; ++i) {
    JsonObject record;
    record.insert_or_assign("productId", JsonValue(std::uint64_t{100000 + i}));
    // The quotes inside the name make the encoder write escapes in each record.
    record.insert_or_assign("name", JsonValue("Semi-skimmed milk 1 l \"value\" pack"));
    record.insert_or_assign("price", JsonValue(1.29 + static_cast<double>(i) * 0.01));
    record.insert_or_assign("branchId", JsonValue(101));
    record.insert_or_assign("currency", JsonValue("EUR"));
    // True for items 0, 3, 6 and so on, so both literals occur in the output.
    record.insert_or_assign("onSale", JsonValue(i % 3 == 0));
    records.emplace_back(std::move(record));
  }
  JsonObject result;
  result.insert_or_assign("product_prices", JsonValue(std::move(records)));
  return RpcResponse{JsonValue(42), JsonValue(std::move(result)), {}};
}

void BM_EncodeVersionResponse(benchmark::State& state) {
  JsonObject result;
  result.insert_or_assign("version", JsonValue("2.14.0"));
  const RpcResponse response{JsonValue(42), JsonValue(std::move(result)), {}};
  for (auto _ : state) {
    std::string encoded = valmora::rpc_server::domain::encode_rpc_response(response);
    benchmark::DoNotOptimize(encoded);
  }
}
BENCHMARK(BM_EncodeVersionResponse);

void BM_EncodePricePageResponse(benchmark::State& state) {
  const RpcResponse response = price_page_response(50);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string encoded = valmora::rpc_server::domain::encode_rpc_response(response);
    // Summed from the real output, as the encoded size is not known beforehand.
    bytes += encoded.size();
    benchmark::DoNotOptimize(encoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_EncodePricePageResponse);

// The whole loop per line, over memory: line splitting, UTF-8 and blank
// checks, decoding, handling, encoding and writing.
struct RepeatingSource {
  std::string chunk;
  std::size_t remaining_lines;
  // Copies whole lines only: with a chunk of 200 bytes and a buffer of 500, two lines are copied
  // and 400 is returned. Zero marks the end of input and is also the answer to a buffer too small
  // for one line, so the buffer must hold at least one.
  Result<std::size_t, ProcessError> read(std::span<char> buffer) {
    if (remaining_lines == 0 || buffer.size() < chunk.size()) return std::size_t{0};
    std::size_t count = 0;
    while (remaining_lines > 0 && buffer.size() - count >= chunk.size()) {
      std::memcpy(buffer.data() + count, chunk.data(), chunk.size());
      count += chunk.size();
      --remaining_lines;
    }
    return count;
  }
};

struct DiscardSink {
  // Reports all bytes as taken, so no partial write is ever left to finish.
  Result<std::size_t, ProcessError> write(std::span<const char> bytes) {
    benchmark::DoNotOptimize(bytes.data());
    return bytes.size();
  }
  Result<void, ProcessError> flush() { return {}; }
};

struct NotFoundHandler {
  RpcResponse handle_request(RpcRequest request) const {
    return RpcResponse::method_not_found(std::move(request.id));
  }
};

void BM_LoopPerLine(benchmark::State& state) {
  constexpr std::size_t kLines = 1000;
  const std::string line = std::string(kRequestLine) + "\n";
  for (auto _ : state) {
    // The source counts down its own lines, so each iteration needs a new one, and its copy of the
    // line is part of the measured time.
    auto result = valmora::rpc_server::adapters::run_with_io(
        NotFoundHandler{}, RepeatingSource{line, kLines}, DiscardSink{});
    benchmark::DoNotOptimize(result);
  }
  // One item is one line: 10 iterations count as 10000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines));
}
BENCHMARK(BM_LoopPerLine);

}  // namespace
