#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "canned_server_process.hpp"
#include "compression_figures.hpp"

// The compression scenarios: the large price page over HTTP/1.1, with the
// server asking for gzip (VALMORA_ACCEPT_ENCODING) and without, on the local
// link as fast as it goes and on one paced to kPacedLinkBytesPerSecond.
// Beside the server, the bare libcurl loop and the floor (the bare loop with
// every decoded body parsed by simdjson) ask alike.
namespace valmora::end_to_end {

// The speed of the paced link: a fast network, far slower than loopback.
inline constexpr std::uint64_t kPacedLinkBytesPerSecond = 100'000'000;

struct CompressionScenario {
  std::string name;
  std::string link;    // what the report calls its link
  bool paced = false;  // on the paced canned-body server; else the fast one
  bool gzip = false;   // the clients accept gzip
  std::size_t requests = 0;
  double bare_time_goal = 0.0;   // the server's time at most, in bare GETs; 0: none
  double floor_time_goal = 0.0;  // the server's time at most, in floor GETs; 0: none
};

std::vector<CompressionScenario> compression_scenarios(bool tiny);

struct CompressionRunner {
  const std::string& server_program;
  const CannedServer& fast;
  const CannedServer& paced;  // started with kPacedLinkBytesPerSecond
  std::filesystem::path ca_file;

  // One round of `scenario`: the server, the bare loop and the floor in even
  // rounds, the other way round in odd ones.
  void measure_round(const CompressionScenario& scenario, std::size_t round,
                     CompressionFigures& figures) const;

  CompressionSample measure_server(const CompressionScenario& scenario) const;
  // The bare loop (BareCurlLoop) or the floor (FloorLoop), in this process.
  template <class Loop>
  CompressionSample measure_loop(const CompressionScenario& scenario) const;
};

}  // namespace valmora::end_to_end
