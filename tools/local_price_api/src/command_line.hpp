#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace valmora::local_price_api {

// The three endpoints, for choosing where a misbehaviour applies.
enum class Endpoint { Version, Vendors, Prices };
inline constexpr std::size_t kEndpointCount = 3;

// What an endpoint does instead of answering well. The delay comes first;
// then a close wins over a status, and a status over a body that is not JSON.
struct Misbehaviour {
  std::uint64_t delay_ms = 0;
  bool close = false;
  std::optional<int> status;
  bool not_json = false;
};

struct Options {
  bool help = false;
  std::uint16_t port = 0;
  bool https = true;
  std::optional<std::string> ca_file;
  std::optional<std::string> date;  // checked YYYY-MM-DD
  std::array<Misbehaviour, kEndpointCount> misbehaviour{};
};

// The options of `arguments` (without the program name), or none with
// `error` set.
std::optional<Options> parse_command_line(const std::vector<std::string>& arguments,
                                          std::string& error);

// The text of --help.
std::string help_text();

}  // namespace valmora::local_price_api
