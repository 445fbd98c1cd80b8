// What a call's client hears of its GET: the first notification once the
// request is sent, body bytes at most four times a second, a heartbeat when
// nothing came for the heartbeat's time, `progress` strictly increasing.
#include "valmora/mcp_server/call_progress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "valmora/json/json_parse.hpp"

namespace valmora::mcp_server {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kHeartbeat{1000};

// The members of a notification line that the client reads.
struct Told {
  double progress = 0;
  std::optional<double> total;

  friend bool operator==(const Told&, const Told&) = default;
};

// The notification's progress and total; its token and method are checked.
std::optional<Told> read_told(const std::optional<std::string>& line,
                              const json::JsonValue& token) {
  if (!line) return std::nullopt;
  auto parsed = json::parse_json(*line);
  EXPECT_TRUE(parsed) << *line;
  if (!parsed) return std::nullopt;
  const json::JsonObject& message = parsed.value().as_object();
  EXPECT_TRUE(*message.find("method") == json::JsonValue("notifications/progress"));
  EXPECT_EQ(message.find("id"), nullptr);
  const json::JsonObject& params = message.find("params")->as_object();
  EXPECT_TRUE(*params.find("progressToken") == token) << *line;
  EXPECT_TRUE(params.find("message")->is_string());
  const auto number = [](const json::JsonValue& value) {
    return value.is_double() ? value.as_double() : static_cast<double>(value.as_unsigned());
  };
  Told told{number(*params.find("progress")), std::nullopt};
  if (const json::JsonValue* total = params.find("total")) told.total = number(*total);
  return told;
}

TEST(CallProgressTest, TellsOfTheRequestOfBytesAtMostFourTimesASecondAndOfSilence) {
  struct Step {
    int at_ms;
    bool sent;
    std::uint64_t bytes;
    std::optional<std::uint64_t> length;
    std::optional<Told> told;
    std::optional<int> next_due_ms;
  };
  const std::vector<Step> steps = {
      {0, false, 0, std::nullopt, std::nullopt, std::nullopt},  // waiting for a connection
      {10, true, 0, std::nullopt, Told{0, std::nullopt}, 1010},
      {20, true, 0, std::nullopt, std::nullopt, 1010},
      {1010, true, 0, std::nullopt, Told{0.5, std::nullopt}, 2010},  // a heartbeat
      {2010, true, 0, std::nullopt, Told{0.75, std::nullopt}, 3010},
      {2100, true, 100, 400, std::nullopt, 2260},  // too soon after the last
      {2300, true, 100, 400, Told{100, 400}, 3300},
      {2400, true, 200, 400, std::nullopt, 2550},
      {2550, true, 200, 400, Told{200, 400}, 3550},
      {3550, true, 200, 400, Told{200.5, 400}, 4550},
      {3600, true, 300, 400, std::nullopt, 3800},
      {3800, true, 400, 400, Told{400, 400}, 4800},
  };
  const json::JsonValue token(std::uint64_t{7});
  ProgressReports reports;
  reports.token = token;
  const ProgressClock::time_point start = ProgressClock::now();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at_ms);
    const ProgressClock::time_point now = start + milliseconds(step.at_ms);
    const web_client::GetProgress get{step.sent, step.bytes, step.length};
    EXPECT_EQ(read_told(progress_notification(reports, get, now, kHeartbeat), token), step.told);
    const std::optional<ProgressClock::time_point> due = next_progress_due(reports, kHeartbeat);
    EXPECT_EQ(due.has_value(), step.next_due_ms.has_value());
    if (due && step.next_due_ms) {
      EXPECT_EQ(*due, start + milliseconds(*step.next_due_ms));
    }
  }
}

// However long nothing comes, each heartbeat adds to the last and stays
// below the next byte, which then still counts as progress.
TEST(CallProgressTest, HeartbeatsNeverReachTheNextByte) {
  const json::JsonValue token("t");
  ProgressReports reports;
  reports.token = token;
  ProgressClock::time_point now = ProgressClock::now();
  ASSERT_TRUE(progress_notification(reports, {true, 0, std::nullopt}, now, kHeartbeat));
  double last = 0;
  for (int beat = 0; beat < 2000; ++beat) {
    now += kHeartbeat;
    const std::optional<Told> told =
        read_told(progress_notification(reports, {true, 0, std::nullopt}, now, kHeartbeat), token);
    ASSERT_TRUE(told) << beat;
    ASSERT_GT(told->progress, last) << beat;
    ASSERT_LT(told->progress, 1.0) << beat;
    last = told->progress;
  }
  now += kHeartbeat;
  const std::optional<Told> byte =
      read_told(progress_notification(reports, {true, 1, std::nullopt}, now, kHeartbeat), token);
  ASSERT_TRUE(byte);
  EXPECT_EQ(byte->progress, 1.0);
}

}  // namespace
}  // namespace valmora::mcp_server
