/*
 * Builds diagnostic text as complete strings and writes it to standard error. The formatting
 * functions only return text, and nothing is output until a string is handed to
 * `write_diagnostic`. Text from outside goes through `append_escaped`, so a line feed inside it
 * cannot start a forged line. No state is kept between calls.
 */
#include "diagnostics.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "reason_phrase.hpp"

#include "valmora/base/ascii.hpp"

namespace valmora::web_client {
namespace {

constexpr std::string_view kPrefix = "valmora: GET ";

// The header line with the value of a credentials header replaced.
void append_header_line(std::string& out, std::string_view marker, std::string_view line) {
  out.append(marker);
  for (const std::string_view name : {"authorization:", "proxy-authorization:"}) {
    // The colon is part of the name, so a longer header name that merely begins alike is not
    // masked. "Authorization: Basic abc" becomes "Authorization: ***", in the case it was sent.
    if (ascii::starts_with_ignoring_case(line, name)) {
      out.append(line.substr(0, name.size()));
      out.append(" ***\n");
      return;
    }
  }
  append_escaped(out, line);
  out.push_back('\n');
}

}  // namespace

void write_diagnostic(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(2, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // Nothing is left to do when standard error refuses a diagnostic.
    if (written <= 0) return;
    // A write may take only part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string failed_request_line(const url::Url& url, std::string_view cause) {
  std::string out(kPrefix);
  out.append(url.redacted());
  out.append(": ");
  append_escaped(out, cause);
  out.push_back('\n');
  return out;
}

std::string error_status_text(std::uint16_t status, std::string_view reason,
                              std::string_view body) {
  std::string out("answered ");
  out.append(std::to_string(status));
  out.push_back(' ');
  out.append(reason);
  out.append(": ");
  // The cut comes before escaping, so the limit counts bytes of the body, not characters shown. A
  // body of 200 bytes gets no dots, one of 201 does.
  append_escaped(out, body.substr(0, kShownBodyBytes));
  if (body.size() > kShownBodyBytes) out.append("...");
  return out;
}

std::string error_status_line(const url::Url& url, std::uint16_t status, std::string_view reason,
                              std::string_view body) {
  std::string out(kPrefix);
  out.append(url.redacted());
  out.append(": ");
  out.append(error_status_text(status, reason, body));
  out.push_back('\n');
  return out;
}

std::string trace_lines(curl_infotype type, std::string_view data) {
  std::string_view marker;
  switch (type) {
    case CURLINFO_TEXT:
      marker = "* ";
      break;
    case CURLINFO_HEADER_OUT:
      marker = "> ";
      break;
    case CURLINFO_HEADER_IN:
      marker = "< ";
      break;
    default:
      return {};
  }
  std::string out;
  while (!data.empty()) {
    const std::size_t feed = data.find('\n');
    std::string_view line = data.substr(0, feed);
    // Without the test for npos, `feed + 1` would wrap to 0 and an unterminated last line would
    // repeat forever.
    data = feed == std::string_view::npos ? std::string_view() : data.substr(feed + 1);
    // Dropping the carriage return also makes a bare "\r\n" empty, so the check below skips it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The blank line that ends a head says nothing.
    if (line.empty()) continue;
    append_header_line(out, marker, line);
  }
  return out;
}

}  // namespace valmora::web_client
