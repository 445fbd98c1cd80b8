#pragma once

#include <array>
#include <string>

#include <httplib.h>

#include "command_line.hpp"

namespace valmora::local_price_api {

// Registers the three endpoints on `server`, each answering as its
// misbehaviour says, and JSON errors for every other path.
void add_routes(httplib::Server& server,
                const std::array<Misbehaviour, kEndpointCount>& misbehaviour,
                const std::string& report_date);

}  // namespace valmora::local_price_api
