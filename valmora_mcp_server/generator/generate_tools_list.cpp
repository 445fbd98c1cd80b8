// Writes the C++ source that holds the result of tools/list, made from
// openrpc.json when the program is built, so that the tools' schemas have
// one source with the JSON-RPC description.
//
//   generate_tools_list OPENRPC_JSON OUTPUT_CPP
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/tool_schemas.hpp"

namespace {

// Names the raw string in the generated source. C++ allows at most 16 characters here, and this
// has 13.
constexpr std::string_view kDelimiter = "valmora_tools";

// Returns the exit status, so that main can report a failure and end in one statement.
int stop(const std::string& message) {
  std::cerr << "generate_tools_list: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return stop("usage: generate_tools_list OPENRPC_JSON OUTPUT_CPP");
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) return stop(std::string("cannot read ") + argv[1]);
  const std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  auto openrpc = valmora::json::parse_json(text);
  if (!openrpc) return stop(std::string(argv[1]) + " is not JSON");
  auto result = valmora::mcp_server::tools_list_result(openrpc.value());
  if (!result) return stop(result.error());
  const std::string listed = valmora::json::to_json(result.value());
  // A raw string ends at the first ")", delimiter and quote in a row. If the JSON held that
  // sequence, the literal would be cut short and the rest read as C++, so the build stops here
  // with a clear message instead.
  if (listed.find(std::string(")") + std::string(kDelimiter) + "\"") != std::string::npos) {
    return stop("the tools' text holds the raw string's delimiter");
  }
  std::ostringstream source;
  source << "// Made by generate_tools_list from openrpc.json; changes go there.\n"
         << "#include \"valmora/mcp_server/tools_list.hpp\"\n\n"
         << "namespace valmora::mcp_server {\n\n"
         << "const std::string_view kToolsListResult = R\"" << kDelimiter << "(" << listed << ")"
         << kDelimiter << "\";\n\n"
         << "}  // namespace valmora::mcp_server\n";
  // The output is opened, and so emptied, only after the input has been read, parsed and turned
  // into a list: a failure before this point leaves an earlier output file as it was.
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output << source.str();
  // Closing writes out what is still buffered, so the check has to come after it: a full disk may
  // show only now.
  output.close();
  if (!output) return stop(std::string("cannot write ") + argv[2]);
  return 0;
}
