#include "latency_scenario.hpp"

#include <stdexcept>
#include <string_view>

#include "requests.hpp"
#include "server_under_test.hpp"

namespace valmora::end_to_end {

namespace {

const char* const kSmallPage = "prices/20";

// The server's throughput goals, in multiples of its throughput with one
// request in flight.
double goal_at(std::size_t in_flight) {
  if (in_flight == 16) return 14.0;
  if (in_flight == 64) return 40.0;
  return 0.0;
}

const std::string& base_of(const LatencyScenario& scenario, const CannedServer& server) {
  return scenario.http2 ? server.h2_base : server.http_base;
}

// curl's --write-out line for a transfer that went as asked.
std::string_view expected_transfer(const LatencyScenario& scenario) {
  return scenario.http2 ? "200 2" : "200 1.1";
}

// True when curl's output has one line per request, each a transfer that
// went as asked.
bool every_transfer_went(std::string_view output, const LatencyScenario& scenario) {
  std::size_t lines = 0;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    if (end == std::string_view::npos || output.substr(0, end) != expected_transfer(scenario)) {
      return false;
    }
    output.remove_prefix(end + 1);
    ++lines;
  }
  return lines == scenario.requests;
}

}  // namespace

std::vector<LatencyScenario> latency_scenarios(bool tiny) {
  const std::size_t requests = tiny ? 8 : 200;
  const std::vector<std::size_t> levels =
      tiny ? std::vector<std::size_t>{1, 4} : std::vector<std::size_t>{1, 4, 16, 64};
  const std::string delay = std::to_string(kLatencyDelay.count()) + " ms";
  return {{"latency " + delay + ", HTTP/1.1", false, requests, levels},
          {"latency " + delay + ", HTTP/2 over TLS", true, requests, levels}};
}

LatencyFigures empty_latency_figures(const LatencyScenario& scenario) {
  LatencyFigures figures{scenario.name, scenario.requests, kLatencyDelay, {}};
  for (const std::size_t in_flight : scenario.levels) {
    figures.levels.push_back({in_flight, goal_at(in_flight), {}, {}});
  }
  return figures;
}

void LatencyRunner::measure_round(const LatencyScenario& scenario, std::size_t round,
                                  LatencyFigures& figures) const {
  for (LatencyLevel& level : figures.levels) {
    if (round % 2 == 0) level.server.push_back(measure_server(scenario, level.in_flight));
    level.curl.push_back(measure_curl(scenario, level.in_flight));
    if (round % 2 == 1) level.server.push_back(measure_server(scenario, level.in_flight));
  }
}

Sample LatencyRunner::measure_server(const LatencyScenario& scenario, std::size_t in_flight) const {
  std::vector<std::string> environment =
      server_environment(base_of(scenario, delayed), kSmallPage, ca_file);
  environment.push_back("VALMORA_MAX_CONCURRENT_REQUESTS=" + std::to_string(in_flight));
  ServerUnderTest valmora(server_program, environment);
  const std::string line = request_line(kPricesMethod);
  // One full wave first, as a long-running server would have had: the
  // connections that many requests in flight need are open before timing.
  valmora.exchange_for(scenario.name, line, in_flight);
  Sample sample;
  const std::uint64_t cpu_before = process_cpu_ns(valmora.pid());
  const std::uint64_t start = now_ns();
  valmora.exchange_for(scenario.name, line, scenario.requests);
  sample.wall_ns = now_ns() - start;
  sample.cpu_ns = process_cpu_ns(valmora.pid()) - cpu_before;
  sample.requests = scenario.requests;
  return sample;
}

// One curl command for all the GETs, the bodies thrown away; its time holds
// its own start and its connections' set-up.
Sample LatencyRunner::measure_curl(const LatencyScenario& scenario, std::size_t in_flight) const {
  std::vector<std::string> argv = {"/usr/bin/curl",
                                   "--disable",  // no .curlrc
                                   "--silent",
                                   "--no-progress-meter",  // --parallel's, which --silent keeps
                                   "--show-error",
                                   "--noproxy",
                                   "*",
                                   "--parallel",
                                   "--parallel-max",
                                   std::to_string(in_flight),
                                   "--write-out",
                                   "%{http_code} %{http_version}\\n"};
  if (scenario.http2) {
    argv.insert(argv.end(), {"--http2", "--cacert", ca_file.string()});
  } else {
    argv.emplace_back("--http1.1");
  }
  const std::string url = remote_url(base_of(scenario, delayed), kSmallPage, kPricesMethod);
  for (std::size_t i = 0; i < scenario.requests; ++i) {
    argv.insert(argv.end(), {"--output", "/dev/null", url});
  }
  const std::uint64_t start = now_ns();
  const FinishedChild curl = run_to_end(argv, {"PATH=/usr/bin:/bin"});
  Sample sample;
  sample.wall_ns = now_ns() - start;
  sample.requests = scenario.requests;
  if (curl.status != 0 || !every_transfer_went(curl.output, scenario)) {
    throw std::runtime_error("curl failed on " + scenario.name + ": " + curl.output);
  }
  return sample;
}

}  // namespace valmora::end_to_end
