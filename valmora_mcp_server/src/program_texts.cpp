/*
 * Holds the program's help text in two pieces and bundles them with its name for the shared
 * process code.
 */
#include "program_texts.hpp"

#include <string_view>

namespace valmora::mcp_server {

namespace {

// Ends in a blank line to set it off from what is printed next.
constexpr std::string_view kHelpIntro =
    R"(Usage: valmora_mcp_server [--help | --version | --check]
A Model Context Protocol server on standard input and output, for AI
assistants and editors: the price service's HTTPS REST API as three tools,
version_get, vendor_get and product_prices_current_day_get. Messages are
JSON-RPC 2.0, one per line; standard output carries nothing else.

)";

// Opens with "Read after those", so it reads properly only below a list of other settings. The
// default of 100000 is typed in by hand and does not follow kDefaultMaxResultChars.
constexpr std::string_view kHelpOutro =
    R"(Read after those, by this program only:
  VALMORA_MCP_MAX_RESULT_CHARS     longest tool result, in characters of its
                                   text, 0: none (100000); a longer one is a
                                   tool error that says what would fit
VALMORA_MAX_CONCURRENT_REQUESTS counts tool calls only.

Exit status: 0 when standard input has ended (calls still in flight are
abandoned); 1 for a bad setting (reported on standard error), or a failed
read or write.

Full documentation: man valmora_mcp_server
)";

}  // namespace

const rpc_server::ProgramTexts kMcpServerTexts{"valmora_mcp_server", kHelpIntro, kHelpOutro};

}  // namespace valmora::mcp_server
