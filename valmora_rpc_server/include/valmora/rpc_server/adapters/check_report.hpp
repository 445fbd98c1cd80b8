#pragma once

#include <array>
#include <string>
#include <string_view>

#include "valmora/web_client/exchange_report.hpp"

namespace valmora::rpc_server::adapters {

// What one endpoint's GET gave during a check: its exchange, and what the
// server makes of it.
struct EndpointCheck {
  std::string_view name;  // "version", "vendors", "prices"
  // Why the GET was not made; empty when it was.
  std::string not_made;
  web_client::ExchangeReport exchange;
  bool worked = false;
  // On success what the body decoded to, for a person; on failure the
  // error text the server answers with.
  std::string outcome;
};

// The parts of a configuration check's report, for a person: the settings
// in effect, one section for each endpoint, and the closing line.
std::string settings_section(const web_client::WebClientSettingsReport& settings);
std::string endpoint_section(const EndpointCheck& check);
std::string closing_line(const std::array<EndpointCheck, 3>& checks);

}  // namespace valmora::rpc_server::adapters
