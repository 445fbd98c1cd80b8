#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "figures.hpp"

// What the latency scenarios measure: throughput against a slow remote
// service, per number of requests in flight, beside the curl command line
// tool doing the same GETs as many at once.
namespace valmora::end_to_end {

struct LatencyLevel {
  std::size_t in_flight = 1;   // VALMORA_MAX_CONCURRENT_REQUESTS and curl's --parallel-max
  double goal = 0.0;           // the server's goal in multiples of one in flight; 0: none
  std::vector<Sample> server;  // one per round
  std::vector<Sample> curl;    // one per round
};

struct LatencyFigures {
  std::string name;
  std::size_t requests = 0;
  std::chrono::milliseconds delay{0};
  std::vector<LatencyLevel> levels;  // the first is one in flight
};

// A table per scenario for people, and a line in `goals` for each level
// with a goal; returns the same figures as a JSON array.
std::string print_latency_report(const std::vector<LatencyFigures>& scenarios,
                                 std::vector<std::string>& goals);

}  // namespace valmora::end_to_end
