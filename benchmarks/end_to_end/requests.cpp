/*
 * Builds the request line, the matching URL and the environment of a scenario as plain strings.
 * The branches of a price request stand here twice, as JSON parameters and as a URL query, and
 * both must change together to keep the two requests alike.
 */
#include "requests.hpp"

namespace valmora::end_to_end {

namespace {
const char* const kPricesParams = R"(,"params":{"branchIds":["1-1000","2-1013"]})";
const char* const kPricesQuery = "?branchIds=1-1000%2C2-1013";
}  // namespace

std::string request_line(std::string_view method) {
  std::string line = R"({"jsonrpc":"2.0","id":1,"method":")";
  line += method;
  line += '"';
  if (method == kPricesMethod) line += kPricesParams;
  return line + "}";
}

// The parts are joined as they are, so the slash between them must come with `base` or `path`.
std::string remote_url(const std::string& base, const std::string& path, std::string_view method) {
  std::string url = base + path;
  if (method == kPricesMethod) url += kPricesQuery;
  return url;
}

std::vector<std::string> server_environment(const std::string& base_uri,
                                            const std::string& prices_path,
                                            const std::filesystem::path& ca_file) {
  return {"VALMORA_BASE_URI=" + base_uri, "VALMORA_VERSION_PATH=version",
          "VALMORA_VENDOR_PATH=vendors", "VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH=" + prices_path,
          "SSL_CERT_FILE=" + ca_file.string()};
}

}  // namespace valmora::end_to_end
