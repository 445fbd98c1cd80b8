#pragma once

#include <optional>
#include <string>

namespace valmora::local_price_api {

// Days in the YYYY-MM-DD form of the answers.

// Today in UTC.
std::string today_utc();

// `text` when it is a real date in the form YYYY-MM-DD, else none.
std::optional<std::string> checked_date(const std::string& text);

// The day `days` after (or before, when negative) a valid `date`.
std::string shift_date(const std::string& date, int days);

}  // namespace valmora::local_price_api
