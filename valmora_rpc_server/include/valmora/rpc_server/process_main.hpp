#pragma once

#include <optional>
#include <string_view>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::rpc_server {

// What a server program prints for --help and --version. Its help is the
// intro, the settings that every server program reads alike, and the outro;
// its version is a line of its name and the project's version, and the
// licence notice.
struct ProgramTexts {
  std::string_view program;
  std::string_view help_intro;
  std::string_view help_outro;
};

// The two arguments a server program answers by itself; every other argument
// is ignored, since the environment is the whole configuration.
enum class InfoRequest { Help, Version };

// The first exact "--help" or "--version" among `argv[1..argc)`, up to a
// "--"; none when there is neither. No short forms or abbreviations: an
// argument that today changes nothing must keep changing nothing.
std::optional<InfoRequest> find_info_request(int argc, const char* const* argv);

// The whole of a server program's main. A closed standard output must show
// up as a write error, so SIGPIPE is ignored first. --help and --version
// print their text without reading the environment or standard input, so
// they work with a broken configuration; otherwise `serve` runs, and a
// failure is reported on standard error as render_error_report writes it.
// Gives the exit status: 0, or 1 after a failure or an unwritten text.
int run_server_program(int argc, char** argv, const ProgramTexts& texts,
                       Result<void, ProcessError> (*serve)());

}  // namespace valmora::rpc_server
