#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the compression scenarios measure, and their report.
namespace valmora::end_to_end {

struct CompressionSample {
  std::uint64_t wall_ns = 0;
  std::uint64_t wire_bytes = 0;  // of the answers, headers included, as written
  std::size_t requests = 0;

  double ms_per_request() const;
  double wire_bytes_per_request() const;
};

struct CompressionFigures {
  std::string name;
  std::string link;  // what the link is called in the report
  bool gzip = false;
  double bare_time_goal = 0.0;            // the server's time at most, in bare GETs; 0: none
  double floor_time_goal = 0.0;           // the server's time at most, in floor GETs; 0: none
  std::vector<CompressionSample> server;  // one per round
  std::vector<CompressionSample> bare;    // one per round
  std::vector<CompressionSample> floor;   // one per round
};

// A table, and gzip against plain per link; adds a line per goal to `goals`
// and returns the figures as a JSON object for the benchmark's JSON line.
std::string print_compression_report(const std::vector<CompressionFigures>& figures,
                                     std::vector<std::string>& goals);

}  // namespace valmora::end_to_end
