#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTTP/1.1 messages as the test servers read and write them.
namespace valmora::test_support {

// A request head, as a server reads it.
struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // the target up to its "?", percent-decoded
  std::string query;   // after the "?", as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
};

// The request in `head` (up to and with its blank line); nothing when its
// request line is not "METHOD TARGET VERSION" or a header line has no colon.
std::optional<HttpRequest> parse_request_head(std::string_view head);

// The value of the first `name` in a form-urlencoded query, decoded ("+" is
// a space); empty when there is none.
std::string query_value(std::string_view query, std::string_view name);

// "HTTP/1.1 404 Not Found": the status line, without its line end, with the
// standard phrase of the status (none for a status the servers never send).
std::string status_line(int status);

// A whole HTTP/1.1 response: the status line, the headers given, and the body
// with its Content-Length.
std::string http_response(std::string_view status_line, std::string_view body,
                          std::string_view headers = "Content-Type: application/json\r\n");

}  // namespace valmora::test_support
