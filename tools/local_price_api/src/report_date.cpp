/*
 * Turns text into calendar days and back with the chrono calendar types; text that does not parse
 * yields none from checked_date but comes back unchanged from shift_date.
 */
#include "report_date.hpp"

#include <chrono>
#include <cstdio>

namespace valmora::local_price_api {

namespace {

std::string format(std::chrono::year_month_day day) {
  char text[16];
  (void)std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

std::optional<std::chrono::year_month_day> parse(const std::string& text) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  char end = 0;
  // The extra %c catches a trailing character: a ten-character text ending in "-1x" converts four
  // fields instead of three and is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &year, &month, &day, &end) != 3) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                         std::chrono::day(day)};
  // Refuses days that no calendar has, such as 30 February.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

std::string today_utc() {
  return format(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
}

std::optional<std::string> checked_date(const std::string& text) {
  const auto date = parse(text);
  if (!date) return std::nullopt;
  return format(*date);
}

// Adding on sys_days carries across month ends: 30 April and 2 days give 2 May.
std::string shift_date(const std::string& date, int days) {
  const auto parsed = parse(date);
  if (!parsed) return date;
  return format(std::chrono::sys_days(*parsed) + std::chrono::days(days));
}

}  // namespace valmora::local_price_api
