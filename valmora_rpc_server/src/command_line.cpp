/*
 * Holds the texts that open and close the --help answer, and the program name for --version;
 * run_server_program prints the settings help, which the server programs share, between the two.
 */
#include "command_line.hpp"

#include <string_view>

namespace valmora::rpc_server {

namespace {

constexpr std::string_view kHelpIntro =
    R"(Usage: valmora_rpc_server [--help | --version | --check]
Answers JSON-RPC 2.0 requests from the price service's HTTPS REST API: one
request per line on standard input, one answer per line on standard output,
until standard input ends. Methods: version.get, vendor.get and
product-prices.current-day.get.

)";

constexpr std::string_view kHelpOutro =
    R"(
Exit status: 0 when standard input has ended; 1 for a bad setting (reported
on standard error), input that is not UTF-8, or a failed read or write.

Full documentation: man valmora_rpc_server
)";

}  // namespace

// The extern declaration in the header gives this const external linkage.
const ProgramTexts kRpcServerTexts{"valmora_rpc_server", kHelpIntro, kHelpOutro};

}  // namespace valmora::rpc_server
