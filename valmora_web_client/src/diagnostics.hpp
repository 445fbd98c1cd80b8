#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/url/url.hpp"

namespace valmora::web_client {

// Diagnostics on standard error, written only at the verbose log levels:
// why a request failed, in libcurl's words, and at the most verbose level
// libcurl's own records of each exchange. Passwords and authorization
// values never appear in them. The answers of the server do not change.

// Writes `text`, which ends with a line feed, to standard error in one go.
void write_diagnostic(std::string_view text);

// "valmora: GET URL: CAUSE\n", the URL's password shown as "***" and the
// cause escaped onto one line.
std::string failed_request_line(const url::Url& url, std::string_view cause);

// "valmora: GET URL: answered STATUS REASON: BODY\n" for an error status,
// with at most the first `kShownBodyBytes` of the body, escaped onto one
// line; error_status_text is the part from "answered" on, without the line
// feed.
inline constexpr std::size_t kShownBodyBytes = 200;
std::string error_status_text(std::uint16_t status, std::string_view reason, std::string_view body);
std::string error_status_line(const url::Url& url, std::uint16_t status, std::string_view reason,
                              std::string_view body);

// One of libcurl's verbose records as lines of text: "* " before its
// notes, "> " before the header lines sent, "< " before those received,
// with the value of every Authorization and Proxy-Authorization header
// shown as "***". Body and TLS data give nothing.
std::string trace_lines(curl_infotype type, std::string_view data);

}  // namespace valmora::web_client
