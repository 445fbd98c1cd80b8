#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What one round measures, and the report over all rounds.
namespace valmora::end_to_end {

struct Sample {
  std::uint64_t wall_ns = 0;
  std::uint64_t cpu_ns = 0;                // of the client measured
  std::uint64_t canned_server_cpu_ns = 0;  // of the canned-body server meanwhile
  std::size_t requests = 0;
  std::uint64_t peak_rss = 0;  // the large page only: VmHWM of the server
  std::uint64_t idle_rss = 0;  // and its VmRSS once the answers are read

  double requests_per_second() const;
  double wall_us_per_request() const;
  double cpu_us_per_request() const;
  double canned_server_cpu_us_per_request() const;
};

// The goals that the large pages and the start-up are held to.
inline constexpr double kLargePageTimeToFloorGoal = 1.5;  // at most, in multiples
inline constexpr double kLargePagePeakToBodyGoal = 2.0;   // peak RSS at most, in bodies
inline constexpr double kStartupToCurlGoal = 1.2;         // at most, in multiples

// How a goal came out, as the tables print it.
inline const char* goal_verdict(bool met) { return met ? "met" : "MISSED"; }
// A flag as the JSON line writes it.
inline const char* json_bool(bool value) { return value ? "true" : "false"; }

struct ScenarioFigures {
  std::string name;
  bool large = false;
  double floor_goal = 0.0;  // the least server / floor requests per second; 0: none
  std::size_t body_bytes = 0;
  std::vector<Sample> server;  // one per round
  std::vector<Sample> bare;    // one per round
  std::vector<Sample> floor;   // one per round
};

struct StartupFigures {
  std::vector<std::uint64_t> server_ns;
  std::vector<std::uint64_t> curl_ns;
};

// The median of `values`, and of one figure over `samples`; 0 when empty.
double median(std::vector<double> values);
double median_of(const std::vector<Sample>& samples, double (Sample::*figure)() const);

struct LatencyFigures;
struct CompressionFigures;

// A table for people, then one JSON line with every figure. The latency and
// compression scenarios have tables of their own; when there are none, their
// member is left out of the JSON line.
void print_report(const std::vector<ScenarioFigures>& scenarios, const StartupFigures& startup,
                  const std::vector<LatencyFigures>& latency,
                  const std::vector<CompressionFigures>& compression);

}  // namespace valmora::end_to_end
