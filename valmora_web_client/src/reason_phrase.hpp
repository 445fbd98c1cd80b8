#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::web_client {

// The phrase to show for a response: the one the server sent when it is
// non-empty and differs from the standard phrase, written with
// `append_escaped`; else the standard phrase; else "<unknown status code>".
std::string display_reason_phrase(std::uint16_t status, std::string_view sent);

// Appends `bytes` so that the result is printable ASCII on one line: printable
// characters stay, and \t \r \n \0 \\ \" and \xNN stand for the rest.
void append_escaped(std::string& out, std::string_view bytes);

// The reason phrase of an HTTP/1.x status line ("HTTP/1.1 404 Not Found\r\n"
// gives "Not Found"); empty when there is none, as for HTTP/2.
std::string_view reason_phrase_of_status_line(std::string_view line);

}  // namespace valmora::web_client
