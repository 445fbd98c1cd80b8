/*
 * Turns the samples of the latency scenarios into a printed table, a JSON array and a list of goal
 * lines, in one pass over the scenarios and their levels. Throughputs are medians over a level's
 * rounds, while ratios come from comparing a level with its scenario's first level round by round.
 * The first level is therefore the baseline, for the server and for curl separately, and the order
 * of levels and of samples matters.
 */
#include "latency_figures.hpp"

#include <algorithm>
#include <cstdio>

namespace valmora::end_to_end {

namespace {

// A level's throughput over the first level's, round by round: the median,
// and the lowest and highest round.
struct Speedup {
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
};

// Pairs samples by index, so both vectors must hold their rounds in the same order; rounds without
// a partner are ignored. The median is taken over the ratios, not as a ratio of medians: rounds of
// 300 and 800 against 100 and 200 give 3 and 4.
Speedup speedup(const std::vector<Sample>& level, const std::vector<Sample>& one_in_flight) {
  std::vector<double> values;
  for (std::size_t i = 0; i < level.size() && i < one_in_flight.size(); ++i) {
    values.push_back(level[i].requests_per_second() / one_in_flight[i].requests_per_second());
  }
  // Without a pair, minmax_element would return end iterators, which must not be dereferenced; the
  // zeros returned instead miss any positive goal.
  if (values.empty()) return {};
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  return {median(values), *lowest, *highest};
}

std::string goal_text(const LatencyLevel& level, const Speedup& server) {
  if (level.goal <= 0.0) return "";
  char text[64];
  (void)std::snprintf(text, sizeof text, ">= %.0f x: %s", level.goal,
                      goal_verdict(server.median >= level.goal));
  return text;
}

}  // namespace

std::string print_latency_report(const std::vector<LatencyFigures>& scenarios,
                                 std::vector<std::string>& goals) {
  std::string json = "[";
  for (const LatencyFigures& s : scenarios) {
    std::printf("%s: %zu GETs of the 20-item page, each answered %lld ms late, written at once\n",
                s.name.c_str(), s.requests, static_cast<long long>(s.delay.count()));
    std::printf("%12s %12s %7s %13s %-16s %10s %7s\n", "in flight", "server req/s", "x 1",
                "(rounds)", "goal", "curl req/s", "x 1");
    // One buffer serves every JSON piece and goal line, so each must be appended before the next
    // snprintf overwrites it.
    char entry[512];
    (void)std::snprintf(entry, sizeof entry,
                        R"(%s{"name":"%s","requests":%zu,"delay_ms":%lld,"levels":[)",
                        &s == &scenarios.front() ? "" : ",", s.name.c_str(), s.requests,
                        static_cast<long long>(s.delay.count()));
    json += entry;
    for (const LatencyLevel& level : s.levels) {
      const double server_rps = median_of(level.server, &Sample::requests_per_second);
      const double curl_rps = median_of(level.curl, &Sample::requests_per_second);
      // For the first level this compares the samples with themselves, so its ratios come out as
      // 1.
      const Speedup server = speedup(level.server, s.levels.front().server);
      const Speedup curl = speedup(level.curl, s.levels.front().curl);
      std::printf("%12zu %12.1f %7.2f %6.2f-%-6.2f %-16s %10.1f %7.2f\n", level.in_flight,
                  server_rps, server.median, server.lowest, server.highest,
                  goal_text(level, server).c_str(), curl_rps, curl.median);
      (void)std::snprintf(entry, sizeof entry,
                          R"(%s{"in_flight":%zu,"server_requests_per_s":%.2f,"server_ratio":%.3f,)"
                          R"("server_ratio_lowest":%.3f,"server_ratio_highest":%.3f,)"
                          R"("curl_requests_per_s":%.2f,"curl_ratio":%.3f)",
                          &level == &s.levels.front() ? "" : ",", level.in_flight, server_rps,
                          server.median, server.lowest, server.highest, curl_rps, curl.median);
      // The level's object is still open here, so that the goal keys can follow; the brace after
      // the branch closes it either way.
      json += entry;
      if (level.goal > 0.0) {
        const bool met = server.median >= level.goal;
        (void)std::snprintf(entry, sizeof entry, R"(,"goal_ratio":%.1f,"goal_met":%s)", level.goal,
                            json_bool(met));
        json += entry;
        (void)std::snprintf(entry, sizeof entry,
                            "%s, %zu in flight: %.2f x the requests per second of one, at least "
                            "%.0f x: %s",
                            s.name.c_str(), level.in_flight, server.median, level.goal,
                            goal_verdict(met));
        goals.emplace_back(entry);
      }
      json += "}";
    }
    json += "]}";
  }
  return json + "]";
}

}  // namespace valmora::end_to_end
