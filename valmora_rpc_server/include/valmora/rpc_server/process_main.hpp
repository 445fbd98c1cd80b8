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

// The arguments a server program answers instead of serving; every other
// argument is ignored, since the environment is the whole configuration.
// --check reads the configuration and tries it with one GET per endpoint.
enum class InfoRequest { Help, Version, Check };

// The first exact "--help", "--version" or "--check" among `argv[1..argc)`,
// up to a "--"; none when there is none. No short forms or abbreviations: an
// argument that today changes nothing must keep changing nothing.
std::optional<InfoRequest> find_info_request(int argc, const char* const* argv);

// The whole of a server program's main. A closed standard output must show
// up as a write error, so a standard stream the process was started without
// is held first (hold_closed_standard_streams), and SIGPIPE is ignored.
// --help and --version print their text without reading the environment or
// standard input, so they work with a broken configuration. --check reads
// the environment as serving does and prints its report: 0 only when every
// endpoint worked. Otherwise `serve` runs. A failure is reported on
// standard error as render_error_report writes it.
// Gives the exit status: 0, or 1 after a failure or an unwritten text.
int run_server_program(int argc, char** argv, const ProgramTexts& texts,
                       Result<void, ProcessError> (*serve)());

}  // namespace valmora::rpc_server
