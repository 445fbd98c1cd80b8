// The per-request URL work of the price source: resolve the endpoint path
// against the configured base URL, then append the eight query pairs.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "valmora/url/url.hpp"

namespace {

using valmora::url::Url;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const Pairs kPairs = {
    {"branchIds", "12,34,56"},
    {"orderBy", "price"},
    {"sortOrder", "asc"},
    {"onlyInMyBranches", "true"},
    {"categoryId", "frozen food"},
    {"groupByVendor", "false"},
    {"page", "3"},
    {"size", "20"},
};

void BM_ResolveAndAppendQuery(benchmark::State& state) {
  const auto base = Url::parse("https://prices.example.com/data/");
  for (auto _ : state) {
    auto url = Url::parse("api/product-prices/current-day", &*base);
    url->append_query_pairs(kPairs);
    benchmark::DoNotOptimize(url->href().data());
  }
}
BENCHMARK(BM_ResolveAndAppendQuery);

void BM_Resolve(benchmark::State& state) {
  const auto base = Url::parse("https://prices.example.com/data/");
  for (auto _ : state) {
    auto url = Url::parse("api/product-prices/current-day", &*base);
    benchmark::DoNotOptimize(url->href().data());
  }
}
BENCHMARK(BM_Resolve);

void BM_ParseAbsolute(benchmark::State& state) {
  for (auto _ : state) {
    auto url = Url::parse("https://user:secret@prices.example.com:8443/data/api/version?x=1#f");
    benchmark::DoNotOptimize(url->href().data());
  }
}
BENCHMARK(BM_ParseAbsolute);

void BM_FormUrlencode(benchmark::State& state) {
  for (auto _ : state) {
    auto text = valmora::url::form_urlencode(kPairs);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_FormUrlencode);

}  // namespace
