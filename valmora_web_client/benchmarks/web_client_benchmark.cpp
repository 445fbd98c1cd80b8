// Per-request cost of a GET over a kept-alive connection to a local server:
// the web client against a bare libcurl loop doing the same GETs on one easy
// handle. Both talk to the same in-process server, so the difference between
// the two is the web client's own overhead.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <string>

#include "pki/test_pki.hpp"
#include "servers/fixture_server.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace {

using valmora::test_support::FixtureServer;
using valmora::test_support::test_pki;

const char* path_of(std::int64_t body_size) { return body_size == 0 ? "/text" : "/size/1000000"; }

FixtureServer& server(bool https) {
  static FixtureServer plain;
  static FixtureServer secure(test_pki().server_cert, test_pki().server_key);
  return https ? secure : plain;
}

void prepare_environment() {
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTP_PROXY", "http_proxy", "HTTPS_PROXY",
                           "https_proxy", "NO_PROXY", "no_proxy", "SSL_CERT_DIR"}) {
    unsetenv(name);
  }
  setenv("SSL_CERT_FILE", test_pki().ca_file.c_str(), 1);
}

void BM_WebClientGet(benchmark::State& state) {
  prepare_environment();
  const bool https = state.range(0) != 0;
  valmora::web_client::WebClientConfig config;
  config.base_uri = server(https).url("/");
  const auto web = valmora::web_client::WebClientConfig::build(config);
  const auto url = web->resolve_url(path_of(state.range(1)));
  for (auto _ : state) {
    auto response = web->get(*url);
    if (!response || response->status != 200) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(response);
  }
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_BareCurlGet(benchmark::State& state) {
  prepare_environment();
  const bool https = state.range(0) != 0;
  const std::string url = server(https).url(path_of(state.range(1)));
  CURL* curl = curl_easy_init();
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_CAINFO, test_pki().ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) state.SkipWithError("unexpected status");
    benchmark::DoNotOptimize(body);
  }
  curl_easy_cleanup(curl);
}

// Arguments: https (0 or 1), body (0: 12 bytes, 1: 1 MB).
BENCHMARK(BM_WebClientGet)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"https", "large_body"});
BENCHMARK(BM_BareCurlGet)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"https", "large_body"});

}  // namespace
