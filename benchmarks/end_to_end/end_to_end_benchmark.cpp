// The end-to-end benchmark: the valmora server against a bare libcurl loop
// doing the same GETs, and against the floor (the same GETs, each body fully
// parsed by simdjson: the least work any correct server must do), all served
// by a canned-body server on 127.0.0.1. Rounds are interleaved (server, bare,
// floor, then floor, bare, server, ...) so that noise from other work on the
// machine falls on all alike; the figures are the medians over the rounds,
// the ratios are medians of the per-round ratios.
//
// The latency scenarios measure instead how throughput grows with the
// requests the server keeps in flight, against a canned-body server that
// answers late (see latency_scenario.hpp). The compression scenarios time the
// large page with and without gzip, on the local link and on a paced one,
// beside the bare loop and the floor asking alike (see compression_scenario.hpp).
//
// Usage: valmora_end_to_end_benchmark [--rounds N] [--only TEXT] [--server PATH] [--tiny]
// --only runs only the scenarios whose name holds TEXT (e.g. "vendor",
// "latency", "compressed"); --server measures another build of the server (e.g. an older
// one). --tiny runs every scenario once with a few requests and a small
// "large" page: it checks that the benchmark works, its figures mean nothing.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bare_curl_loop.hpp"
#include "canned_server_process.hpp"
#include "compression_figures.hpp"
#include "compression_scenario.hpp"
#include "figures.hpp"
#include "floor_loop.hpp"
#include "latency_figures.hpp"
#include "latency_scenario.hpp"
#include "piped_child.hpp"
#include "pki/test_pki.hpp"
#include "requests.hpp"
#include "server_under_test.hpp"

namespace {

using namespace valmora::end_to_end;

struct Options {
  std::size_t rounds = 3;
  bool tiny = false;
  std::string only;                         // run only the scenarios whose name holds this text
  std::string server = VALMORA_RPC_SERVER;  // the server program measured
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tiny") {
      options.tiny = true;
      options.rounds = 1;
    } else if (arg == "--server" && i + 1 < argc) {
      options.server = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      options.only = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    } else {
      throw std::runtime_error(
          "usage: valmora_end_to_end_benchmark [--rounds N] [--only TEXT] [--server PATH] "
          "[--tiny]");
    }
  }
  return options;
}

int run_and_wait(const std::vector<std::string>& argv) {
  return run_to_end(argv, {"PATH=/usr/bin:/bin"}).status;
}

// A throw-away self-signed certificate for 127.0.0.1, trusted by both clients.
// The canned-body server's CPU time, asked over a connection of its own.
std::uint64_t canned_server_cpu_ns(BareCurlLoop& probe, const CannedServer& server) {
  if (!probe.get(server.http_base + "cpu")) throw std::runtime_error("no answer from /cpu");
  return std::strtoull(probe.body().c_str(), nullptr, 10);
}

// The server may still be tidying up after its last answer has been read:
// idle means its CPU time has stopped growing (for at most a second).
void wait_until_idle(pid_t pid) {
  std::uint64_t before = process_cpu_ns(pid);
  for (int i = 0; i < 50; ++i) {
    usleep(20'000);
    const std::uint64_t now = process_cpu_ns(pid);
    if (now == before) return;
    before = now;
  }
}

struct Scenario {
  std::string name;
  bool https;
  std::string method;  // the RPC method
  std::string path;    // the remote path, for both clients
  std::size_t requests;
  bool large;         // the large page: its time and memory are measured
  double floor_goal;  // the least server / floor requests per second; 0: none
};

std::vector<Scenario> scenarios(bool tiny) {
  const auto count = [tiny](std::size_t full) { return tiny ? std::size_t{3} : full; };
  return {
      {"version.get", false, "version.get", "version", count(3000), false, 0.9},
      {"version.get (HTTPS)", true, "version.get", "version", count(3000), false, 0.9},
      {"price page, 20 items", false, "product-prices.current-day.get", "prices/20", count(1500),
       false, 0.9},
      {"price page, 20 items (HTTPS)", true, "product-prices.current-day.get", "prices/20",
       count(1500), false, 0.9},
      {"vendor list, 500 branches", false, "vendor.get", "vendors", count(600), false, 0.9},
      {"price page, 1,000 items", false, "product-prices.current-day.get", "prices/1000", count(60),
       false, 0.9},
      {"price page, large", false, "product-prices.current-day.get", "prices/large", count(5), true,
       0.0},
      {"price page, large, small items", false, "product-prices.current-day.get",
       "prices/large-small-items", count(5), true, 0.0},
  };
}

std::string base_of(const Scenario& scenario, const CannedServer& server) {
  return scenario.https ? server.https_base : server.http_base;
}

std::vector<std::string> environment_for(const Scenario& scenario, const CannedServer& server,
                                         const std::filesystem::path& ca_file) {
  return server_environment(base_of(scenario, server), scenario.path, ca_file);
}

struct Runner {
  const std::string& server_program;
  const CannedServer& server;
  const std::filesystem::path& ca_file;
  BareCurlLoop probe;

  Sample measure_server(const Scenario& scenario) {
    ServerUnderTest valmora(server_program, environment_for(scenario, server, ca_file));
    const std::string line = request_line(scenario.method);
    valmora.exchange_for(scenario.name, line, 1 + scenario.requests / 10);
    Sample sample;
    const std::uint64_t canned_before = canned_server_cpu_ns(probe, server);
    const std::uint64_t cpu_before = process_cpu_ns(valmora.pid());
    const std::uint64_t start = now_ns();
    valmora.exchange_for(scenario.name, line, scenario.requests);
    sample.wall_ns = now_ns() - start;
    sample.cpu_ns = process_cpu_ns(valmora.pid()) - cpu_before;
    sample.canned_server_cpu_ns = canned_server_cpu_ns(probe, server) - canned_before;
    sample.requests = scenario.requests;
    if (scenario.large) {
      sample.peak_rss = process_memory_bytes(valmora.pid(), "VmHWM");
      wait_until_idle(valmora.pid());
      sample.idle_rss = process_memory_bytes(valmora.pid(), "VmRSS");
    }
    return sample;
  }

  // The bare loop (BareCurlLoop) or the floor (FloorLoop), in this process.
  template <class Loop>
  Sample measure_loop(const Scenario& scenario, std::size_t& body_bytes) {
    Loop loop(ca_file.string());
    const std::string url = remote_url(base_of(scenario, server), scenario.path, scenario.method);
    for (std::size_t i = 0; i < 1 + scenario.requests / 10; ++i) {
      if (!loop.get(url)) throw std::runtime_error("a reference loop failed on " + scenario.name);
    }
    body_bytes = loop.body().size();
    Sample sample;
    const std::uint64_t canned_before = canned_server_cpu_ns(probe, server);
    const std::uint64_t cpu_before = own_cpu_ns();
    const std::uint64_t start = now_ns();
    for (std::size_t i = 0; i < scenario.requests; ++i) {
      if (!loop.get(url)) throw std::runtime_error("a reference loop failed on " + scenario.name);
    }
    sample.wall_ns = now_ns() - start;
    sample.cpu_ns = own_cpu_ns() - cpu_before;
    sample.canned_server_cpu_ns = canned_server_cpu_ns(probe, server) - canned_before;
    sample.requests = scenario.requests;
    return sample;
  }

  // Start-up to the first answer of a fresh server, beside one `curl -s`.
  void measure_startup(StartupFigures& figures) {
    const Scenario version{"start-up", false, "version.get", "version", 1, false, 0.0};
    std::uint64_t start = now_ns();
    {
      ServerUnderTest valmora(server_program, environment_for(version, server, ca_file));
      if (!valmora.exchange(request_line(version.method), 1)) {
        throw std::runtime_error("the server failed at start-up");
      }
      figures.server_ns.push_back(now_ns() - start);
    }
    start = now_ns();
    if (run_and_wait({"/usr/bin/curl", "-s", server.http_base + "version"}) != 0) {
      throw std::runtime_error("curl -s failed");
    }
    figures.curl_ns.push_back(now_ns() - start);
  }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse_options(argc, argv);
    const std::size_t large_bytes = options.tiny ? 200'000 : 20'000'000;
    // The canned-body server's certificate comes from the throw-away test CA,
    // which the server and the loops trust.
    const valmora::test_support::TestPki& pki = valmora::test_support::test_pki();
    if (!pki.ok) throw std::runtime_error("openssl could not make the test certificates");
    const std::filesystem::path ca_file(pki.ca_file);
    CannedServer server = start_canned_server(pki, large_bytes, std::chrono::milliseconds{0});
    Runner runner{options.server, server, ca_file, BareCurlLoop(pki.ca_file)};
    const auto unselected = [&](const auto& scenario) {
      return scenario.name.find(options.only) == std::string::npos;
    };

    std::vector<Scenario> all = scenarios(options.tiny);
    std::erase_if(all, unselected);
    std::vector<LatencyScenario> latency = latency_scenarios(options.tiny);
    std::erase_if(latency, unselected);
    std::vector<LatencyFigures> latency_figures;
    latency_figures.reserve(latency.size());
    for (const LatencyScenario& scenario : latency) {
      latency_figures.push_back(empty_latency_figures(scenario));
    }
    // Its own canned-body server, every answer late; its "large" page unused.
    std::optional<CannedServer> delayed;
    if (!latency.empty()) delayed = start_canned_server(pki, 1, kLatencyDelay);
    std::vector<CompressionScenario> compression = compression_scenarios(options.tiny);
    std::erase_if(compression, unselected);
    std::vector<CompressionFigures> compression_figures(compression.size());
    for (std::size_t i = 0; i < compression.size(); ++i) {
      compression_figures[i].name = compression[i].name;
      compression_figures[i].link = compression[i].link;
      compression_figures[i].gzip = compression[i].gzip;
      compression_figures[i].bare_time_goal = compression[i].bare_time_goal;
      compression_figures[i].floor_time_goal = compression[i].floor_time_goal;
    }
    // Its own canned-body server too, its answers paced to a slower link.
    std::optional<CannedServer> paced;
    if (!compression.empty()) {
      paced = start_canned_server(pki, large_bytes, std::chrono::milliseconds{0},
                                  kPacedLinkBytesPerSecond);
    }
    std::vector<ScenarioFigures> figures(all.size());
    StartupFigures startup;
    for (std::size_t round = 0; round < options.rounds; ++round) {
      for (std::size_t i = 0; i < all.size(); ++i) {
        ScenarioFigures& scenario = figures[i];
        scenario.name = all[i].name;
        scenario.large = all[i].large;
        scenario.floor_goal = all[i].floor_goal;
        if (round % 2 == 0) scenario.server.push_back(runner.measure_server(all[i]));
        if (round % 2 == 1) {
          scenario.floor.push_back(runner.measure_loop<FloorLoop>(all[i], scenario.body_bytes));
        }
        scenario.bare.push_back(runner.measure_loop<BareCurlLoop>(all[i], scenario.body_bytes));
        if (round % 2 == 0) {
          scenario.floor.push_back(runner.measure_loop<FloorLoop>(all[i], scenario.body_bytes));
        }
        if (round % 2 == 1) scenario.server.push_back(runner.measure_server(all[i]));
      }
      for (std::size_t i = 0; i < latency.size(); ++i) {
        const LatencyRunner latency_runner{options.server, *delayed, ca_file};
        latency_runner.measure_round(latency[i], round, latency_figures[i]);
      }
      for (std::size_t i = 0; i < compression.size(); ++i) {
        const CompressionRunner compression_runner{options.server, server, *paced, ca_file};
        compression_runner.measure_round(compression[i], round, compression_figures[i]);
      }
      for (int i = 0; i < (options.tiny ? 1 : 3); ++i) runner.measure_startup(startup);
    }
    print_report(figures, startup, latency_figures, compression_figures);
    finish_child(server.process);
    if (delayed) finish_child(delayed->process);
    if (paced) finish_child(paced->process);
    return 0;
  } catch (const std::exception& error) {
    (void)std::fprintf(stderr, "end-to-end benchmark: %s\n", error.what());
    return 1;
  }
}
