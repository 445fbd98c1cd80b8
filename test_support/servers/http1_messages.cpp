/*
 * Parses HTTP/1.1 request heads and builds response text for the test servers. Parsing cuts pieces
 * off the front of a view with take_until(), splitting before it decodes so that escaped
 * separators stay data. Responses are put together from a status line, the caller's header lines
 * and a computed Content-Length.
 */
#include "servers/http1_messages.hpp"

#include <array>

#include "valmora/base/ascii.hpp"

namespace valmora::test_support {

namespace {

struct ReasonPhrase {
  int status;
  std::string_view phrase;
};

// The statuses the test servers answer with.
constexpr std::array kReasonPhrases = {
    ReasonPhrase{200, "OK"},
    ReasonPhrase{201, "Created"},
    ReasonPhrase{202, "Accepted"},
    ReasonPhrase{203, "Non-Authoritative Information"},
    ReasonPhrase{204, "No Content"},
    ReasonPhrase{300, "Multiple Choices"},
    ReasonPhrase{301, "Moved Permanently"},
    ReasonPhrase{302, "Found"},
    ReasonPhrase{303, "See Other"},
    ReasonPhrase{304, "Not Modified"},
    ReasonPhrase{307, "Temporary Redirect"},
    ReasonPhrase{308, "Permanent Redirect"},
    ReasonPhrase{400, "Bad Request"},
    ReasonPhrase{401, "Unauthorized"},
    ReasonPhrase{403, "Forbidden"},
    ReasonPhrase{404, "Not Found"},
    ReasonPhrase{405, "Method Not Allowed"},
    ReasonPhrase{408, "Request Timeout"},
    ReasonPhrase{410, "Gone"},
    ReasonPhrase{429, "Too Many Requests"},
    ReasonPhrase{500, "Internal Server Error"},
    ReasonPhrase{501, "Not Implemented"},
    ReasonPhrase{502, "Bad Gateway"},
    ReasonPhrase{503, "Service Unavailable"},
    ReasonPhrase{504, "Gateway Timeout"},
};

// `text` with each %XX turned into its byte and, in a form, each "+" into a space.
std::string percent_decoded(std::string_view text, bool form) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the "%": "%41" becomes 4 * 16 + 1 = 65, "A". Anything
    // else, such as "%4" at the end or "%zz", is copied unchanged.
    const bool escape = text[i] == '%' && i + 2 < text.size() && ascii::is_hex_digit(text[i + 1]) &&
                        ascii::is_hex_digit(text[i + 2]);
    if (escape) {
      out += static_cast<char>(ascii::hex_value(text[i + 1]) * 16 + ascii::hex_value(text[i + 2]));
      i += 2;
    } else {
      out += form && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The next piece of `text` up to `separator` (or its end), taken off `text`.
std::string_view take_until(std::string_view& text, std::string_view separator) {
  const std::size_t end = text.find(separator);
  const std::string_view piece = text.substr(0, end);
  // Without a separator the piece is the whole text and the rest becomes empty, which is what ends
  // the callers' loops.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + separator.size());
  return piece;
}

}  // namespace

std::optional<HttpRequest> parse_request_head(std::string_view head) {
  std::string_view request_line = take_until(head, "\r\n");
  HttpRequest request;
  request.method = take_until(request_line, " ");
  request.target = take_until(request_line, " ");
  // What is left of the line after two spaces is the version; it must be present but is not
  // checked.
  if (request.method.empty() || request.target.empty() || request_line.empty()) return std::nullopt;
  std::string_view target = request.target;
  // "/a%20b?x=1" gives the path "/a b" and the query "x=1", which stays encoded for query_value().
  request.path = percent_decoded(take_until(target, "?"), false);
  request.query = target;
  // Stops at the blank line or when the head is used up. One line without a colon rejects the
  // whole request.
  for (std::string_view line = take_until(head, "\r\n"); !line.empty();
       line = take_until(head, "\r\n")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(line.substr(0, colon), ascii::trim_blanks(line.substr(colon + 1)));
  }
  return request;
}

// The first match wins: "to=%2Fa%26b&ms=5" gives "/a&b" for "to". A missing name and an empty
// value both give an empty string.
std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    std::string_view value = take_until(query, "&");
    const std::string_view key = take_until(value, "=");
    if (percent_decoded(key, true) == name) return percent_decoded(value, true);
  }
  return {};
}

std::string status_line(int status) {
  std::string line = "HTTP/1.1 " + std::to_string(status) + " ";
  for (const ReasonPhrase& known : kReasonPhrases) {
    if (known.status == status) line += known.phrase;
  }
  return line;
}

// Each line in `headers` must end in CRLF, because Content-Length follows directly. It is written
// even for an empty body, so a client on a kept-alive connection knows where the answer ends.
std::string http_response(std::string_view status_line, std::string_view body,
                          std::string_view headers) {
  std::string out(status_line);
  out += "\r\n";
  out += headers;
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace valmora::test_support
