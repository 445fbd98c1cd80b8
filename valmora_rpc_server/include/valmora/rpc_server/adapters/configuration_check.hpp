#pragma once

#include <string>

#include "valmora/base/environment.hpp"
#include "valmora/base/result.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::rpc_server::adapters {

// Reads the configuration from `environment` as serving does (the same
// errors), then makes one GET to each endpoint in the order version,
// vendors, prices, each on a connection of its own: the prices of the
// first branch of the vendor list, one item. Gives the report for a person
// and whether all three worked.
struct ConfigurationCheck {
  std::string report;
  bool worked = false;
};
Result<ConfigurationCheck, ProcessError> check_configuration(const Environment& environment);

}  // namespace valmora::rpc_server::adapters
