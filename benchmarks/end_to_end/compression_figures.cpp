/*
 * Reduces the compression samples to medians and reports them twice, as a printed table and as a
 * JSON object. The report function first walks every scenario, printing its row, opening its JSON
 * entry and judging whichever time goals are set. A second walk pairs each gzip scenario with the
 * plain one on the same link and adds their ratios. Goal lines are not printed here but appended
 * to the caller's list.
 */
#include "compression_figures.hpp"

#include <cstdio>

#include "figures.hpp"

namespace valmora::end_to_end {

// Needs `requests` above zero, since dividing by 0.0 would give infinity or NaN. For example,
// 50,000,000 ns over 10 requests is 50 ms in total, so 5 ms each.
double CompressionSample::ms_per_request() const {
  return static_cast<double>(wall_ns) / 1e6 / static_cast<double>(requests);
}
double CompressionSample::wire_bytes_per_request() const {
  return static_cast<double>(wire_bytes) / static_cast<double>(requests);
}

namespace {

// The member pointer lets one function serve both per-request figures. Each round counts as one
// value, however many requests it made.
double median_of(const std::vector<CompressionSample>& samples,
                 double (CompressionSample::*figure)() const) {
  std::vector<double> values;
  values.reserve(samples.size());
  for (const CompressionSample& sample : samples) values.push_back((sample.*figure)());
  return median(values);
}

struct Medians {
  double server_ms = 0.0;
  double bare_ms = 0.0;
  double floor_ms = 0.0;
  double server_wire_bytes = 0.0;
  double bare_wire_bytes = 0.0;
};

// The initialisers are matched to the fields of Medians by position, so both must keep the same
// order.
Medians medians_of(const CompressionFigures& figures) {
  return {median_of(figures.server, &CompressionSample::ms_per_request),
          median_of(figures.bare, &CompressionSample::ms_per_request),
          median_of(figures.floor, &CompressionSample::ms_per_request),
          median_of(figures.server, &CompressionSample::wire_bytes_per_request),
          median_of(figures.bare, &CompressionSample::wire_bytes_per_request)};
}

// gzip against plain on one link, where both were run.
std::string print_link_ratios(const std::vector<CompressionFigures>& figures,
                              const CompressionFigures& gzip) {
  for (const CompressionFigures& plain : figures) {
    // Links are matched by their exact text, and the first plain scenario on the link is the one
    // used.
    if (plain.gzip || plain.link != gzip.link) continue;
    const Medians with = medians_of(gzip);
    const Medians without = medians_of(plain);
    // A ratio of two medians, not a median of per-round ratios: 60 ms with gzip against 40 ms
    // without gives 1.5.
    const double server_time = with.server_ms / without.server_ms;
    const double bare_time = with.bare_ms / without.bare_ms;
    const double floor_time = with.floor_ms / without.floor_ms;
    const double wire = with.server_wire_bytes / without.server_wire_bytes;
    std::printf(
        "  %s link, gzip / plain: server time %.3f x, bare time %.3f x, floor time %.3f x, wire "
        "bytes %.4f x\n",
        gzip.link.c_str(), server_time, bare_time, floor_time, wire);
    char entry[256];
    (void)std::snprintf(entry, sizeof entry,
                        R"({"link":"%s","server_time_ratio":%.4f,"bare_time_ratio":%.4f,)"
                        R"("floor_time_ratio":%.4f,"wire_bytes_ratio":%.5f})",
                        gzip.link.c_str(), server_time, bare_time, floor_time, wire);
    return entry;
  }
  // An empty result tells the caller that no plain scenario ran on this link, as can happen when
  // only some scenarios are selected.
  return {};
}

// The server's time against a reference's, held to at most `goal`: a line
// for the goals block, and the members of the JSON line under `key`.
std::string time_goal(const CompressionFigures& f, const char* reference, const char* key,
                      double ratio, double goal, std::vector<std::string>& goals) {
  // Judged on the unrounded ratio, while the text shows two decimals: 1.504 against a goal of 1.5
  // prints as 1.50 but is not met.
  const bool met = ratio <= goal;
  char text[256];
  (void)std::snprintf(text, sizeof text, "%s: server time %.2f x %s, at most %.2f x: %s",
                      f.name.c_str(), ratio, reference, goal, goal_verdict(met));
  // The list takes its own copy of the text, so the buffer can be reused for the JSON members.
  goals.emplace_back(text);
  (void)std::snprintf(text, sizeof text, R"(,"%s":%.2f,"%s_met":%s)", key, goal, key,
                      json_bool(met));
  // Starts with a comma because it continues an object that is already open.
  return text;
}

}  // namespace

std::string print_compression_report(const std::vector<CompressionFigures>& figures,
                                     std::vector<std::string>& goals) {
  std::printf("%-44s %10s %10s %10s %14s %14s\n", "compression (medians)", "server ms", "bare ms",
              "floor ms", "server wire KB", "bare wire KB");
  std::string json = "{\"scenarios\":[";
  for (const CompressionFigures& f : figures) {
    const Medians m = medians_of(f);
    std::printf("%-44s %10.2f %10.2f %10.2f %14.1f %14.1f\n", f.name.c_str(), m.server_ms,
                m.bare_ms, m.floor_ms, m.server_wire_bytes / 1e3, m.bare_wire_bytes / 1e3);
    // The entry is left without its closing brace so that goal members can follow. Names and links
    // go in unescaped and snprintf cuts at the buffer's size, so they must stay short and free of
    // quotes and backslashes.
    char entry[512];
    (void)std::snprintf(entry, sizeof entry,
                        R"(%s{"name":"%s","link":"%s","gzip":%s,"server_ms":%.3f,"bare_ms":%.3f,)"
                        R"("floor_ms":%.3f,"server_wire_bytes":%.0f,"bare_wire_bytes":%.0f)",
                        &f == &figures.front() ? "" : ",", f.name.c_str(), f.link.c_str(),
                        json_bool(f.gzip), m.server_ms, m.bare_ms, m.floor_ms, m.server_wire_bytes,
                        m.bare_wire_bytes);
    json += entry;
    if (f.bare_time_goal > 0.0) {
      json += time_goal(f, "the bare GET's", "bare_time_goal", m.server_ms / m.bare_ms,
                        f.bare_time_goal, goals);
    }
    if (f.floor_time_goal > 0.0) {
      json += time_goal(f, f.gzip ? "the gzip floor's" : "the floor's", "floor_time_goal",
                        m.server_ms / m.floor_ms, f.floor_time_goal, goals);
    }
    json += "}";
  }
  json += "],\"gzip_to_plain\":[";
  // A flag is needed here because plain and unpaired gzip scenarios are skipped, so the first
  // element of `figures` need not be the first one written.
  bool first = true;
  for (const CompressionFigures& f : figures) {
    if (!f.gzip) continue;
    const std::string ratios = print_link_ratios(figures, f);
    if (ratios.empty()) continue;
    if (!first) json += ',';
    json += ratios;
    first = false;
  }
  return json + "]}";
}

}  // namespace valmora::end_to_end
