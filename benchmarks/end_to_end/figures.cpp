/*
 * Reduces the samples of the benchmark's rounds to medians and ratios and writes them to stdout.
 * The Sample methods turn one round's raw counters into per-request figures; median_of and
 * round_ratios gather these over the rounds, and print_report lays them out. It builds the JSON
 * text in the same pass that prints the tables, and collects the goal lines in a list that the
 * latency and compression reports are handed too. The goals and the JSON line therefore come out
 * only after those reports have run.
 */
#include "figures.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "compression_figures.hpp"
#include "latency_figures.hpp"

namespace valmora::end_to_end {

// 500 requests in 250,000,000 ns give 500 * 1e9 / 250,000,000 = 2000 per second.
double Sample::requests_per_second() const {
  return static_cast<double>(requests) * 1e9 / static_cast<double>(wall_ns);
}
// The same 500 requests in 250,000,000 ns give 250,000 us / 500 = 500 us each.
double Sample::wall_us_per_request() const {
  return static_cast<double>(wall_ns) / 1e3 / static_cast<double>(requests);
}
double Sample::cpu_us_per_request() const {
  return static_cast<double>(cpu_ns) / 1e3 / static_cast<double>(requests);
}
// Divided by the client's own request count, so it can be set beside the client's CPU time per
// request.
double Sample::canned_server_cpu_us_per_request() const {
  return static_cast<double>(canned_server_cpu_ns) / 1e3 / static_cast<double>(requests);
}

// Sorts its own copy, so the caller's order survives. {3, 1, 2} gives 2; {4, 1, 3, 2} gives the
// mean of the middle two, 2.5.
double median(std::vector<double> values) {
  // Must come first: with no values, middle is 0 and middle - 1 would wrap round to a huge index.
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The figure is worked out for each round before the median is taken, so one slow round cannot
// drag the result as it would in a total over all rounds.
double median_of(const std::vector<Sample>& samples, double (Sample::*figure)() const) {
  std::vector<double> values;
  values.reserve(samples.size());
  for (const Sample& sample : samples) values.push_back((sample.*figure)());
  return median(values);
}

namespace {

// Server / reference over the rounds, each round's pair taken together: the
// median, and the lowest and highest, whose distance tells how much the
// machine's speed moved during the run.
struct RatioFigures {
  double median = 0.0;
  double lowest = 0.0;
  double highest = 0.0;
};

// Pairs rounds by index, so both vectors must hold them in the same order; rounds that only the
// longer one has are ignored. Rates of 100, 60, 90 against 100, 50, 100 give 1.0, 1.2, 0.9 and so
// a median of 1.0, where dividing the two medians would give 0.9.
RatioFigures round_ratios(const std::vector<Sample>& server, const std::vector<Sample>& reference,
                          const std::function<double(const Sample&, const Sample&)>& ratio) {
  std::vector<double> values;
  for (std::size_t i = 0; i < server.size() && i < reference.size(); ++i) {
    values.push_back(ratio(server[i], reference[i]));
  }
  if (values.empty()) return {};
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  // median sorts a copy, so the two iterators still point at the lowest and highest values here.
  return {median(values), *lowest, *highest};
}

// Above 1 the server is the faster one; in the CPU and time ratios below, it is the cheaper or
// faster one when under 1.
double rate_ratio(const Sample& server, const Sample& reference) {
  return server.requests_per_second() / reference.requests_per_second();
}
double cpu_ratio(const Sample& server, const Sample& reference) {
  return server.cpu_us_per_request() / reference.cpu_us_per_request();
}
double time_ratio(const Sample& server, const Sample& reference) {
  return server.wall_us_per_request() / reference.wall_us_per_request();
}

// Converts before taking the median, so that the mean of two middle values keeps its fraction:
// 1,000,000 and 2,000,000 ns give 1.5 ms.
double median_ns_as_ms(const std::vector<std::uint64_t>& values) {
  std::vector<double> ms;
  ms.reserve(values.size());
  for (std::uint64_t value : values) ms.push_back(static_cast<double>(value) / 1e6);
  return median(ms);
}

// `value` with `digits` decimals, for the goal lines and their JSON.
std::string fixed(double value, int digits) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

double median_bytes(const std::vector<Sample>& samples, std::uint64_t Sample::*field) {
  std::vector<double> values;
  values.reserve(samples.size());
  for (const Sample& sample : samples) values.push_back(static_cast<double>(sample.*field));
  return median(values);
}

}  // namespace

void print_report(const std::vector<ScenarioFigures>& scenarios, const StartupFigures& startup,
                  const std::vector<LatencyFigures>& latency,
                  const std::vector<CompressionFigures>& compression) {
  // The array stays open through the loop and is closed by the text that starts the start-up
  // member.
  std::string json = "{\"scenarios\":[";
  std::vector<std::string> goals;  // printed after the table, one line each
  if (!scenarios.empty()) {
    // The widths must match the row format in the loop: the 13 of the rounds column, for one, is 6
    // + 1 + 6 for the range and its dash.
    std::printf("%-30s %9s %9s %9s %9s %7s %7s %13s %8s %8s %8s %7s %9s\n", "scenario (medians)",
                "body KB", "server/s", "bare/s", "floor/s", "/bare", "/floor", "(rounds)", "server",
                "bare", "floor", "CPU/fl", "canned");
  }
  for (const ScenarioFigures& s : scenarios) {
    const double server_rps = median_of(s.server, &Sample::requests_per_second);
    const double bare_rps = median_of(s.bare, &Sample::requests_per_second);
    const double floor_rps = median_of(s.floor, &Sample::requests_per_second);
    // These are medians of per-round ratios, so they need not equal the quotient of the two rate
    // columns printed beside them.
    const RatioFigures to_bare = round_ratios(s.server, s.bare, rate_ratio);
    const RatioFigures to_floor = round_ratios(s.server, s.floor, rate_ratio);
    const RatioFigures cpu_to_floor = round_ratios(s.server, s.floor, cpu_ratio);
    const double server_cpu = median_of(s.server, &Sample::cpu_us_per_request);
    const double bare_cpu = median_of(s.bare, &Sample::cpu_us_per_request);
    const double floor_cpu = median_of(s.floor, &Sample::cpu_us_per_request);
    // The canned server does its work for all three clients, so its CPU figure is the median over
    // their samples pooled together.
    std::vector<Sample> all = s.server;
    all.insert(all.end(), s.bare.begin(), s.bare.end());
    all.insert(all.end(), s.floor.begin(), s.floor.end());
    const double canned_cpu = median_of(all, &Sample::canned_server_cpu_us_per_request);
    std::printf(
        "%-30s %9.1f %9.0f %9.0f %9.0f %7.3f %7.3f %6.3f-%-6.3f %5.0f us %5.0f us %5.0f us %7.2f "
        "%6.1f us\n",
        s.name.c_str(), static_cast<double>(s.body_bytes) / 1e3, server_rps, bare_rps, floor_rps,
        to_bare.median, to_floor.median, to_floor.lowest, to_floor.highest, server_cpu, bare_cpu,
        floor_cpu, cpu_to_floor.median, canned_cpu);
    // Holds one piece of the JSON at a time and is appended before it is reused. The first piece
    // leaves its object open for the optional goal and large-page members. The name goes in
    // unescaped, so it must need no JSON escaping.
    char entry[1536];
    (void)std::snprintf(
        entry, sizeof entry,
        R"(%s{"name":"%s","body_bytes":%zu,"server_requests_per_s":%.1f,)"
        R"("bare_requests_per_s":%.1f,"floor_requests_per_s":%.1f,"ratio":%.4f,)"
        R"("ratio_lowest":%.4f,"ratio_highest":%.4f,"floor_ratio":%.4f,)"
        R"("floor_ratio_lowest":%.4f,"floor_ratio_highest":%.4f,"server_cpu_us":%.2f,)"
        R"("bare_cpu_us":%.2f,"floor_cpu_us":%.2f,"cpu_to_floor":%.4f,"canned_server_cpu_us":%.2f)",
        &s == &scenarios.front() ? "" : ",", s.name.c_str(), s.body_bytes, server_rps, bare_rps,
        floor_rps, to_bare.median, to_bare.lowest, to_bare.highest, to_floor.median,
        to_floor.lowest, to_floor.highest, server_cpu, bare_cpu, floor_cpu, cpu_to_floor.median,
        canned_cpu);
    json += entry;
    if (s.floor_goal > 0.0) {
      // Judged on the unrounded median: 0.8997 against a goal of 0.90 prints as 0.900 and is still
      // missed.
      const bool met = to_floor.median >= s.floor_goal;
      goals.push_back(s.name + ": server / floor " + fixed(to_floor.median, 3) + ", at least " +
                      fixed(s.floor_goal, 2) + ": " + goal_verdict(met));
      json +=
          R"(,"floor_goal":)" + fixed(s.floor_goal, 2) + R"(,"floor_goal_met":)" + json_bool(met);
    }
    if (s.large) {
      const double server_ms = median_of(s.server, &Sample::wall_us_per_request) / 1e3;
      const double bare_ms = median_of(s.bare, &Sample::wall_us_per_request) / 1e3;
      const double floor_ms = median_of(s.floor, &Sample::wall_us_per_request) / 1e3;
      const RatioFigures time_to_bare = round_ratios(s.server, s.bare, time_ratio);
      const RatioFigures time_to_floor = round_ratios(s.server, s.floor, time_ratio);
      const double peak = median_bytes(s.server, &Sample::peak_rss);
      const double idle = median_bytes(s.server, &Sample::idle_rss);
      // Divisor of both RSS multiples, so a large scenario needs a body size above zero: a peak of
      // 30 MB for a 20 MB body is 1.50 x.
      const auto body = static_cast<double>(s.body_bytes);
      std::printf(
          "  large page: %.1f ms per request vs %.1f ms bare (%.2f x), %.1f ms floor (%.2f x, "
          "rounds %.2f-%.2f x); peak RSS %.1f MB = %.2f x the body; idle RSS after %.1f MB = "
          "%.2f x\n",
          server_ms, bare_ms, time_to_bare.median, floor_ms, time_to_floor.median,
          time_to_floor.lowest, time_to_floor.highest, peak / 1e6, peak / body, idle / 1e6,
          idle / body);
      (void)std::snprintf(
          entry, sizeof entry,
          R"(,"server_ms":%.2f,"bare_ms":%.2f,"floor_ms":%.2f,"time_ratio":%.3f,)"
          R"("time_ratio_lowest":%.3f,"time_ratio_highest":%.3f,"time_to_floor":%.3f,)"
          R"("time_to_floor_lowest":%.3f,"time_to_floor_highest":%.3f,"peak_rss_bytes":%.0f,)"
          R"("peak_rss_to_body":%.3f,"idle_rss_bytes":%.0f,"idle_rss_to_body":%.3f)",
          server_ms, bare_ms, floor_ms, time_to_bare.median, time_to_bare.lowest,
          time_to_bare.highest, time_to_floor.median, time_to_floor.lowest, time_to_floor.highest,
          peak, peak / body, idle, idle / body);
      json += entry;
      // Both large-page goals are upper limits, unlike the floor goal above, and a value equal to
      // the limit meets them.
      const bool time_met = time_to_floor.median <= kLargePageTimeToFloorGoal;
      const bool peak_met = peak / body <= kLargePagePeakToBodyGoal;
      goals.push_back(s.name + ": time " + fixed(time_to_floor.median, 2) +
                      " x the floor's, at most " + fixed(kLargePageTimeToFloorGoal, 1) +
                      " x: " + goal_verdict(time_met) + "; peak RSS " + fixed(peak / body, 2) +
                      " x the body, at most " + fixed(kLargePagePeakToBodyGoal, 1) +
                      " x: " + goal_verdict(peak_met));
      json += std::string(R"(,"time_to_floor_goal_met":)") + json_bool(time_met) +
              R"(,"peak_rss_goal_met":)" + json_bool(peak_met);
    }
    // Ends the scenario's object, whichever optional members were added.
    json += "}";
  }
  // Both reports must run before the goals are printed, as they receive that list. Their JSON is
  // kept aside until its place after the start-up member.
  const std::string latency_json = latency.empty() ? "" : print_latency_report(latency, goals);
  const std::string compression_json =
      compression.empty() ? "" : print_compression_report(compression, goals);
  const double server_start = median_ns_as_ms(startup.server_ns);
  const double curl_start = median_ns_as_ms(startup.curl_ns);
  // A quotient of two medians, not a median of paired rounds: 15 ms against 10 ms is 1.5 x. The
  // curl list must not be empty, since its median is the divisor.
  const double startup_ratio = server_start / curl_start;
  const bool startup_met = startup_ratio <= kStartupToCurlGoal;
  std::printf(
      "start-up to the first answer: %.1f ms vs %.1f ms for one curl -s (%.2f x; at most %.1f x: "
      "%s)\n",
      server_start, curl_start, startup_ratio, kStartupToCurlGoal, goal_verdict(startup_met));
  goals.push_back("start-up to the first answer: " + fixed(startup_ratio, 2) +
                  " x one curl -s, at most " + fixed(kStartupToCurlGoal, 1) +
                  " x: " + goal_verdict(startup_met));
  if (!goals.empty()) {
    std::printf("goals\n");
    for (const std::string& goal : goals) std::printf("  %s\n", goal.c_str());
  }
  // Its leading bracket closes the scenarios array, which is valid JSON even when no scenario ran.
  char entry[256];
  (void)std::snprintf(entry, sizeof entry,
                      R"(],"startup":{"server_ms":%.2f,"curl_ms":%.2f,"ratio":%.3f,"goal_met":%s})",
                      server_start, curl_start, startup_ratio, json_bool(startup_met));
  json += entry;
  if (!latency.empty()) json += ",\"latency\":" + latency_json;
  if (!compression.empty()) json += ",\"compression\":" + compression_json;
  json += "}";
  // Printed last and in one piece, so the JSON stays on a line of its own after the tables.
  std::printf("%s\n", json.c_str());
}

}  // namespace valmora::end_to_end
