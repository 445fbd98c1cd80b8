#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What a scenario asks: the request line the server reads, the GET it makes
// of it (which the other clients make too), and the environment that points
// the server at the canned-body server.
namespace valmora::end_to_end {

inline constexpr std::string_view kPricesMethod = "product-prices.current-day.get";

// One JSON-RPC request of `method`; a price request asks for two branches.
std::string request_line(std::string_view method);
// The URL of the GET that the server makes for `method` at `base` + `path`.
std::string remote_url(const std::string& base, const std::string& path, std::string_view method);
// The server's environment: the API at `base_uri`, price pages at
// `prices_path`, and `ca_file` trusted.
std::vector<std::string> server_environment(const std::string& base_uri,
                                            const std::string& prices_path,
                                            const std::filesystem::path& ca_file);

}  // namespace valmora::end_to_end
