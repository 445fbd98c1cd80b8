#pragma once

#include <cstdint>

namespace valmora::web_client {

// Verbosity of the web client, from least to most verbose. The order matters:
// levels above Info switch on the connection diagnostics.
enum class LogLevel : std::uint8_t { Error, Warn, Info, Debug, Trace };

}  // namespace valmora::web_client
