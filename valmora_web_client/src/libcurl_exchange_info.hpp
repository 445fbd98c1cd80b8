#pragma once

#include <curl/curl.h>

#include "valmora/web_client/exchange_report.hpp"

namespace valmora::web_client {

// Fills in what libcurl keeps of the last exchange of `curl`: the peer, the
// HTTP version, the server certificate (when certificate information was
// asked for), the status, the timings and the body bytes as received. The
// rest of the report is left as it was.
void read_libcurl_exchange_info(CURL* curl, ExchangeReport& report);

}  // namespace valmora::web_client
