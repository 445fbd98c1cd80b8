#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "valmora/json/json_value.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::mcp_server {

using ProgressClock = std::chrono::steady_clock;

// While a call's GET brings nothing, its client hears at least this often
// that the call is still waited on: clients reset their time-outs on it.
inline constexpr std::chrono::milliseconds kProgressHeartbeat{10'000};
// As a body arrives, its client hears of it at most this often.
inline constexpr std::chrono::milliseconds kShortestProgressGap{250};

// What the client of one call, whose request named a progress token, has
// been told of the progress of its GET.
struct ProgressReports {
  json::JsonValue token;  // a string or an integer
  bool told = false;      // the first notification has gone out
  double progress = 0;    // the last progress value sent
  std::uint64_t told_bytes = 0;
  std::uint64_t seen_bytes = 0;  // body bytes had when last asked
  ProgressClock::time_point told_at;
};

// The notifications/progress line (without its line feed) that tells the
// client how far the GET has come at `now`, or nothing when there is
// nothing to tell yet. The first goes once the request is sent; then one
// whenever body bytes came and the last is kShortestProgressGap old, else
// one when the last is `heartbeat` old. `progress` counts the body bytes
// and strictly increases: a heartbeat adds a fraction that stays below the
// next byte. `total` is the body's length where the GET knows it.
std::optional<std::string> progress_notification(ProgressReports& reports,
                                                 const web_client::GetProgress& get,
                                                 ProgressClock::time_point now,
                                                 std::chrono::milliseconds heartbeat);

// When the next notification is due at the latest, so that a loop waiting
// on the network wakes in time; nothing before the first, which waits for
// the request to be sent.
std::optional<ProgressClock::time_point> next_progress_due(const ProgressReports& reports,
                                                           std::chrono::milliseconds heartbeat);

}  // namespace valmora::mcp_server
