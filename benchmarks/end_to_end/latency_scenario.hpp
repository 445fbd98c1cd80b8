#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "canned_server_process.hpp"
#include "latency_figures.hpp"

// The latency scenarios: small price pages from a remote service that takes
// a while to answer each request, all requests written to the server at
// once, so that its throughput is set by how many it keeps in flight
// (VALMORA_MAX_CONCURRENT_REQUESTS). Beside it, the curl command line tool
// fetches the same pages with as many transfers at once.
namespace valmora::end_to_end {

// How late the canned-body server answers each request here.
inline constexpr std::chrono::milliseconds kLatencyDelay{50};

struct LatencyScenario {
  std::string name;
  bool http2 = false;  // HTTP/2 over TLS; else HTTP/1.1 over plain TCP
  std::size_t requests = 0;
  std::vector<std::size_t> levels;  // requests in flight at most; the first is 1
};

std::vector<LatencyScenario> latency_scenarios(bool tiny);

// The figures of `scenario`, without samples yet, with the goals of its levels.
LatencyFigures empty_latency_figures(const LatencyScenario& scenario);

struct LatencyRunner {
  const std::string& server_program;
  const CannedServer& delayed;  // started with kLatencyDelay
  std::filesystem::path ca_file;

  // One round of every level of `scenario`; the server goes first in even
  // rounds and curl in odd ones.
  void measure_round(const LatencyScenario& scenario, std::size_t round,
                     LatencyFigures& figures) const;

  Sample measure_server(const LatencyScenario& scenario, std::size_t in_flight) const;
  Sample measure_curl(const LatencyScenario& scenario, std::size_t in_flight) const;
};

}  // namespace valmora::end_to_end
