#pragma once

#include <cstddef>
#include <string>

#include "valmora/base/error_status_answer.hpp"

namespace valmora::mcp_server {

// The longest reason quoted from a body, in code points.
inline constexpr std::size_t kMostReasonCodePoints = 300;

// What the body of an error status says was wrong, on one line
// (one_line_text, at most kMostReasonCodePoints): from a JSON object the
// first of "message", "detail", "error_description" and "error" that is a
// string with more to say than the status's reason phrase, else
// errors[0].message; from HTML its title; from any other text its first
// line that is not blank. Empty when the body says nothing usable (none,
// another media type, JSON without those members). A JSON body cut at its
// limit still gives what the members read before the cut say.
std::string refusal_reason(const ErrorStatusAnswer& answer);

}  // namespace valmora::mcp_server
