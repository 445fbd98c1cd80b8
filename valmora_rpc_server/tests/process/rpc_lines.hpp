#pragma once

#include <string>
#include <vector>

namespace valmora::rpc_server::testing {

// Request and response lines as the server's tests write them.

// The lines, each followed by a line feed.
inline std::string lines(const std::vector<std::string>& each) {
  std::string all;
  for (const std::string& line : each) all += line + "\n";
  return all;
}

inline std::string request(const std::string& id, const std::string& method,
                           const std::string& params = "") {
  std::string line = R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + "\"";
  if (!params.empty()) line += R"(,"params":)" + params;
  return line + "}";
}

inline std::string result(const std::string& id, const std::string& value) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + value + "}";
}

// The messages here hold no quotation mark or backslash, so they go in as
// they are.
inline std::string error(const std::string& id, int code, const std::string& message) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) +
         R"(,"message":")" + message + "\"}}";
}

}  // namespace valmora::rpc_server::testing
