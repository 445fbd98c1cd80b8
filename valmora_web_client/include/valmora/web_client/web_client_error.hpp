#pragma once

#include <cstdint>
#include <string>

namespace valmora::web_client {

// Why a web client could not be built or a path not resolved. `text` is the
// refused input, kept unchanged; only `message()` is shown to users.
struct WebClientError {
  enum class Kind : std::uint8_t {
    InvalidBaseUri,
    InvalidHeaderName,
    InvalidHeaderValue,
    InvalidProxy,
    ClientBuild,
    InvalidPath,
  };

  Kind kind;
  std::string text;

  // The fixed prefix of the kind followed by the text, with any password
  // inside a URL-like text replaced by "***" ("Invalid proxy: http://u:***@h").
  std::string message() const;

  friend bool operator==(const WebClientError&, const WebClientError&) = default;
};

}  // namespace valmora::web_client
