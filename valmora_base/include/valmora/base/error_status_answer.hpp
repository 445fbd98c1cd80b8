#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace valmora {

// The most of an error status's body that is kept: enough for the reason a
// remote API gives, which comes first, and little enough to hold for every
// failed request.
inline constexpr std::size_t kMaxErrorBodyBytes = std::size_t{64} << 10;

// What a remote API answered with an error status (400 to 599): the status,
// its reason phrase, the media type and the start of the body, so that a
// front can tell its user what the remote said.
struct ErrorStatusAnswer {
  std::uint16_t status = 0;
  std::string reason;        // the reason phrase, as HttpResponse::reason gives it
  std::string content_type;  // the Content-Type, as sent; empty when none came
  // At most kMaxErrorBodyBytes of the body; empty when none came or it did
  // not arrive whole.
  std::string body;

  friend bool operator==(const ErrorStatusAnswer&, const ErrorStatusAnswer&) = default;
};

}  // namespace valmora
