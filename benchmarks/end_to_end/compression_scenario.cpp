/*
 * Times the large price page through the server and through two in-process reference loops, with
 * or without gzip. Each measurement makes one untimed request, reads the canned-body server's byte
 * counter, times a run of requests, then reads the counter again. That counter belongs to the
 * whole canned-body server, so measurements must run one after another or they would count each
 * other's bytes.
 */
#include "compression_scenario.hpp"

#include <cstdlib>
#include <stdexcept>

#include "bare_curl_loop.hpp"
#include "floor_loop.hpp"
#include "piped_child.hpp"
#include "requests.hpp"
#include "server_under_test.hpp"

namespace valmora::end_to_end {

namespace {

constexpr const char* kLargePath = "prices/large";

const CannedServer& server_of(const CompressionRunner& runner,
                              const CompressionScenario& scenario) {
  return scenario.paced ? runner.paced : runner.fast;
}

// The bytes of answers the canned-body server has written so far.
std::uint64_t sent_bytes(const CannedServer& server) {
  // A new loop for each reading keeps the probe off the measured connection. A body that is not a
  // number would read as 0 without an error.
  BareCurlLoop probe("");
  if (!probe.get(server.http_base + "sent")) throw std::runtime_error("no answer from /sent");
  return std::strtoull(probe.body().c_str(), nullptr, 10);
}

}  // namespace

std::vector<CompressionScenario> compression_scenarios(bool tiny) {
  const std::size_t fast_requests = tiny ? 1 : 10;
  const std::size_t paced_requests = tiny ? 1 : 5;
  // Trailing goals left out stay 0.0, meaning none. Scenarios to be compared must spell their link
  // identically, because the report pairs them by that text.
  return {
      {"compressed large page: off, local link", "local", false, false, fast_requests},
      {"compressed large page: gzip, local link", "local", false, true, fast_requests, 0.0, 1.5},
      // Decoding as the body arrives hides nearly all of it behind the link.
      {"compressed large page: off, 100 MB/s link", "100 MB/s", true, false, paced_requests, 1.15},
      {"compressed large page: gzip, 100 MB/s link", "100 MB/s", true, true, paced_requests},
  };
}

void CompressionRunner::measure_round(const CompressionScenario& scenario, std::size_t round,
                                      CompressionFigures& figures) const {
  // The bare loop stays in the middle while the server and the floor swap ends, so steady drift in
  // the machine's speed does not always favour the same one.
  if (round % 2 == 0) figures.server.push_back(measure_server(scenario));
  if (round % 2 == 1) figures.floor.push_back(measure_loop<FloorLoop>(scenario));
  figures.bare.push_back(measure_loop<BareCurlLoop>(scenario));
  if (round % 2 == 0) figures.floor.push_back(measure_loop<FloorLoop>(scenario));
  if (round % 2 == 1) figures.server.push_back(measure_server(scenario));
}

CompressionSample CompressionRunner::measure_server(const CompressionScenario& scenario) const {
  const CannedServer& canned = server_of(*this, scenario);
  std::vector<std::string> environment = server_environment(canned.http_base, kLargePath, ca_file);
  if (scenario.gzip) environment.emplace_back("VALMORA_ACCEPT_ENCODING=gzip");
  ServerUnderTest valmora(server_program, environment);
  const std::string line = request_line(kPricesMethod);
  // Starting the process and its first fetch happen here, outside the timed run.
  valmora.exchange_for(scenario.name, line, 1);
  CompressionSample sample;
  // Read after the warm-up and before the clock starts, so neither the warm-up's bytes nor the
  // probe's own time enters the sample.
  const std::uint64_t sent_before = sent_bytes(canned);
  const std::uint64_t start = now_ns();
  valmora.exchange_for(scenario.name, line, scenario.requests);
  sample.wall_ns = now_ns() - start;
  sample.wire_bytes = sent_bytes(canned) - sent_before;
  sample.requests = scenario.requests;
  return sample;
}

// Defined in this source file, so it can be instantiated only here, as measure_round does for both
// loops.
template <class Loop>
CompressionSample CompressionRunner::measure_loop(const CompressionScenario& scenario) const {
  const CannedServer& canned = server_of(*this, scenario);
  Loop loop(ca_file.string());
  if (scenario.gzip) loop.accept_encoding("gzip");
  const std::string url = remote_url(canned.http_base, kLargePath, kPricesMethod);
  if (!loop.get(url)) throw std::runtime_error("a reference loop failed on " + scenario.name);
  CompressionSample sample;
  const std::uint64_t sent_before = sent_bytes(canned);
  const std::uint64_t start = now_ns();
  for (std::size_t i = 0; i < scenario.requests; ++i) {
    if (!loop.get(url)) throw std::runtime_error("a reference loop failed on " + scenario.name);
  }
  sample.wall_ns = now_ns() - start;
  sample.wire_bytes = sent_bytes(canned) - sent_before;
  sample.requests = scenario.requests;
  return sample;
}

}  // namespace valmora::end_to_end
