#pragma once

#include <optional>
#include <string_view>

namespace valmora::rpc_server {

// The two arguments the server answers by itself; every other argument is
// ignored, since the environment is the whole configuration.
enum class InfoRequest { Help, Version };

// The first exact "--help" or "--version" among `argv[1..argc)`, up to a
// "--"; none when there is neither. No short forms or abbreviations: an
// argument that today changes nothing must keep changing nothing.
std::optional<InfoRequest> find_info_request(int argc, const char* const* argv);

// The text that --help or --version prints on standard output.
std::string_view info_text(InfoRequest request);

// Writes the text of `request` to standard output; 0 when it was written
// whole, 1 otherwise. Reads neither the environment nor standard input, so
// it works with a broken configuration.
int print_info(InfoRequest request);

}  // namespace valmora::rpc_server
