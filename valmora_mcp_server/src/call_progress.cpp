/*
 * Decides, while a GET runs, whether a progress notification is due, and writes it as one JSON-RPC
 * line. ProgressReports carries the state from call to call: progress_notification stores what it
 * has seen and last told, and next_progress_due reads the same fields to say when to ask again.
 * After the first report, each number sent is larger than the one before, as MCP demands, even
 * when no new bytes came.
 */
#include "valmora/mcp_server/call_progress.hpp"

#include <cmath>
#include <limits>
#include <string_view>

#include "valmora/json/json_writer.hpp"

namespace valmora::mcp_server {

namespace {

// Doubles that heartbeats keep below the next whole number before they
// would reach it: at one each 10 s, about a week.
constexpr double kHeartbeatSteps = 65536;

// Half the way from `last` to the next whole number while that leaves room
// for kHeartbeatSteps more, then the next larger double: heartbeats do not
// reach the count of the next byte for as long as a call can last.
double heartbeat_progress(double last) {
  const double next_whole = std::floor(last) + 1;
  // Neighbouring doubles lie further apart as values grow, so the room left is counted in steps of
  // the size found at `last`. From 5, heartbeats give 5.5, 5.75, 5.875 and so on, all below 6,
  // until 131072 steps or fewer remain; from then on each adds a single step.
  const double smallest_step = std::nextafter(last, next_whole) - last;
  if (next_whole - last > 2 * kHeartbeatSteps * smallest_step) {
    return last + (next_whole - last) / 2;
  }
  return std::nextafter(last, std::numeric_limits<double>::infinity());
}

void write_progress(std::string& out, double progress) {
  // Below 2^53 a whole double is exact and fits the cast, so byte counts come out as plain digits;
  // the fractions that heartbeats make go to the JSON writer.
  if (progress == std::floor(progress) && progress < 0x1p53) {
    out += std::to_string(static_cast<std::uint64_t>(progress));
  } else {
    json::write_json_double(out, progress);
  }
}

std::string notification_line(const ProgressReports& reports, const web_client::GetProgress& get,
                              std::string_view message) {
  std::string line = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{)";
  line += R"("progressToken":)";
  json::write_json(line, reports.token);
  line += R"(,"progress":)";
  write_progress(line, reports.progress);
  if (get.body_length) {
    line += R"(,"total":)";
    line += std::to_string(*get.body_length);
  }
  line += R"(,"message":)";
  json::write_json_string(line, message);
  line += "}}";
  return line;
}

std::string bytes_message(const web_client::GetProgress& get) {
  std::string message = "Received " + std::to_string(get.body_bytes);
  if (get.body_length) message += " of " + std::to_string(*get.body_length);
  message += " bytes of the price API's answer";
  return message;
}

}  // namespace

std::optional<std::string> progress_notification(ProgressReports& reports,
                                                 const web_client::GetProgress& get,
                                                 ProgressClock::time_point now,
                                                 std::chrono::milliseconds heartbeat) {
  if (!get.sent) return std::nullopt;
  // Stored before the early returns below, so that next_progress_due knows of bytes the shortest
  // gap is holding back.
  reports.seen_bytes = get.body_bytes;
  const auto bytes = static_cast<double>(get.body_bytes);
  double progress = 0;
  std::string message;
  if (!reports.told) {
    progress = bytes;
    message = get.body_bytes > 0 ? bytes_message(get) : "Sent the request to the price API";
  } else if (get.body_bytes > reports.told_bytes && bytes > reports.progress) {
    // Bytes that come too soon are not lost: told_bytes stays behind seen_bytes, and a later call
    // reports the newest count.
    if (now < reports.told_at + kShortestProgressGap) return std::nullopt;
    progress = bytes;
    message = bytes_message(get);
  } else if (now >= reports.told_at + heartbeat) {
    progress = heartbeat_progress(reports.progress);
    message = get.body_bytes > 0 ? "Waiting for more of the price API's answer"
                                 : "Waiting for the price API's answer";
  } else {
    return std::nullopt;
  }
  reports.told = true;
  reports.progress = progress;
  reports.told_bytes = get.body_bytes;
  reports.told_at = now;
  return notification_line(reports, get, message);
}

std::optional<ProgressClock::time_point> next_progress_due(const ProgressReports& reports,
                                                           std::chrono::milliseconds heartbeat) {
  // Until a first report is made, told_at holds no time to count from.
  if (!reports.told) return std::nullopt;
  if (reports.seen_bytes > reports.told_bytes) return reports.told_at + kShortestProgressGap;
  return reports.told_at + heartbeat;
}

}  // namespace valmora::mcp_server
