/*
 * Renders the result of a configuration check as plain text. A settings section, a section per
 * endpoint and a closing verdict are each built as a separate string from report structs that are
 * only read. The helpers above them either format one value or append aligned rows to the section
 * being built. The endpoint sections and the verdict open with a newline, so the pieces can be
 * joined in that order with a blank line between them.
 */
#include "valmora/rpc_server/adapters/check_report.hpp"

#include <algorithm>
#include <cstdint>

#include "valmora/base/http_reason_phrase.hpp"

namespace valmora::rpc_server::adapters {

namespace {

using web_client::ExchangeReport;
using web_client::WebClientSettingsReport;

// The width of the labels, so that the values stand in one column.
constexpr std::size_t kLabelWidth = 14;

void add_line(std::string& out, std::string_view label, std::string_view value) {
  out += "  ";
  out += label;
  // The min keeps the unsigned subtraction from wrapping: "connected to" (12) gets 2 spaces, and a
  // label of 14 or more gets none.
  out.append(kLabelWidth - std::min(kLabelWidth, label.size()), ' ');
  out += value;
  out += '\n';
}

// A line under the one before, in the column of the values.
void add_continuation(std::string& out, std::string_view value) { add_line(out, "", value); }

// Without a colon, find() gives npos and the whole text comes back.
std::string_view scheme_of(std::string_view url) { return url.substr(0, url.find(':')); }

std::string proxy_text(const WebClientSettingsReport& settings) {
  using Source = WebClientSettingsReport::ProxySource;
  const std::string scheme(scheme_of(settings.base_url));
  switch (settings.proxy_source) {
    case Source::None:
      return "none (no proxy variable is set for " + scheme + " requests)";
    case Source::Configured:
      return settings.proxy + " (from HTTPS_PROXY, for every request)";
    case Source::Variable:
      return settings.proxy + " (from " + settings.proxy_variable + ", for " + scheme +
             " requests)";
    case Source::Bypassed:
      return "none (NO_PROXY sends the base URI's host direct; " + settings.proxy_variable +
             " names " + settings.proxy + ")";
  }
  // Reached only by a value outside the enumerators; with no default case, the compiler can warn
  // when a new source is not handled.
  return {};
}

std::string trust_store_text(const WebClientSettingsReport& settings) {
  if (settings.trust_file.empty() && settings.trust_directory.empty()) return "the system's store";
  std::string text;
  if (!settings.trust_file.empty()) text = settings.trust_file + " (SSL_CERT_FILE)";
  if (!settings.trust_directory.empty()) {
    if (!text.empty()) text += ", ";
    text += settings.trust_directory + " (SSL_CERT_DIR)";
  }
  return text;
}

// Microseconds as milliseconds with one decimal.
std::string milliseconds(std::int64_t microseconds) {
  // Adding 50 before the division rounds to the nearest tenth: 1250 becomes 13 tenths, "1.3 ms",
  // and 1249 gives "1.2 ms". A negative time counts as 0.
  const std::int64_t tenths = (std::max<std::int64_t>(microseconds, 0) + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
}

// Each phase's own share of the time, and the whole.
std::string timing_text(const ExchangeReport& exchange) {
  // The fields count from the start of the request, so each phase is the difference to the one
  // before: lookup 2000, connect 5000 and TLS 12000 read as 2.0, 3.0 and 7.0 ms. A later phase
  // still at 0 was not reached or not used, and is left out.
  std::string text;
  const auto add = [&text](std::string_view phase, std::int64_t microseconds) {
    if (!text.empty()) text += ", ";
    text += phase;
    text += ' ';
    text += milliseconds(microseconds);
  };
  add("name lookup", exchange.name_lookup_us);
  if (exchange.connect_us > 0) add("connect", exchange.connect_us - exchange.name_lookup_us);
  if (exchange.tls_us > 0) add("TLS", exchange.tls_us - exchange.connect_us);
  if (exchange.first_byte_us > 0) {
    // Over plain HTTP tls_us stays 0, so the larger of the two is the end of the last phase before
    // the wait.
    add("first byte", exchange.first_byte_us - std::max(exchange.connect_us, exchange.tls_us));
  }
  add("total", exchange.total_us);
  return text;
}

std::string status_text(long status) {
  std::string text = std::to_string(status);
  // Clamped before narrowing, since 65736 would otherwise wrap to 200 and be given its phrase; the
  // number printed is the unclamped one.
  const auto phrase =
      standard_reason_phrase(static_cast<std::uint16_t>(std::clamp(status, 0L, 999L)));
  if (phrase) {
    text += ' ';
    text += *phrase;
  }
  return text;
}

std::string bytes_text(const ExchangeReport& exchange) {
  std::string text = std::to_string(exchange.body_bytes_received) + " bytes of body received";
  if (exchange.body_bytes != exchange.body_bytes_received) {
    text += ", " + std::to_string(exchange.body_bytes) + " once decoded";
  }
  return text;
}

void add_exchange(std::string& out, const ExchangeReport& exchange) {
  if (!exchange.remote_address.empty()) add_line(out, "connected to", exchange.remote_address);
  if (!exchange.http_version.empty()) add_line(out, "HTTP version", exchange.http_version);
  if (!exchange.tls.empty()) add_line(out, "TLS", exchange.tls);
  if (!exchange.certificate_subject.empty()) {
    add_line(out, "certificate", "subject " + exchange.certificate_subject);
    add_continuation(out, "issuer " + exchange.certificate_issuer);
    add_continuation(out, "expires " + exchange.certificate_expiry);
  }
  // Both must be absent: a request that spent time but never connected goes on to "no response"
  // with its timing.
  if (exchange.remote_address.empty() && exchange.total_us == 0) {
    add_line(out, "status", "not sent");
    return;
  }
  add_line(out, "status", exchange.status == 0 ? "no response" : status_text(exchange.status));
  add_line(out, "time", timing_text(exchange));
  if (exchange.status != 0) add_line(out, "bytes", bytes_text(exchange));
}

}  // namespace

std::string settings_section(const WebClientSettingsReport& settings) {
  std::string out = "Settings\n";
  add_line(out, "base URI", settings.base_url);
  add_line(out, "proxy", proxy_text(settings));
  // Has to follow the proxy row directly, as a continuation has no label of its own.
  if (!settings.proxy_problem.empty()) {
    add_continuation(out, "cannot be used: " + settings.proxy_problem);
  }
  add_line(out, "trust store", trust_store_text(settings));
  return out;
}

std::string endpoint_section(const EndpointCheck& check) {
  std::string out = "\n";
  out += check.name;
  // Nothing of the exchange is read for a check that was not made.
  if (!check.not_made.empty()) {
    out += ": not checked: " + check.not_made + "\n";
    return out;
  }
  out += ": GET " + check.exchange.url + "\n";
  if (check.exchange.redirects > 0) {
    add_line(out, "redirects", std::to_string(check.exchange.redirects) + ", this is the last hop");
  }
  add_exchange(out, check.exchange);
  if (check.worked) {
    add_line(out, "body", "decoded: " + check.outcome);
    return out;
  }
  // The body is blamed only when a 2xx answer has no lower-level cause. A 404 gets just the error
  // row, and a 200 with a cause gets the error and the cause.
  const bool body_came = check.exchange.status >= 200 && check.exchange.status <= 299;
  if (body_came && check.exchange.cause.empty()) add_line(out, "body", "did not decode");
  add_line(out, "error", check.outcome);
  if (!check.exchange.cause.empty()) add_line(out, "cause", check.exchange.cause);
  return out;
}

std::string closing_line(const std::array<EndpointCheck, 3>& checks) {
  // Only `worked` is looked at, so a check that was not made must leave it false to keep the
  // verdict negative.
  const bool all_worked = std::all_of(checks.begin(), checks.end(),
                                      [](const EndpointCheck& check) { return check.worked; });
  if (all_worked) return "\nThe configuration works: all three endpoints answered.\n";
  std::string text = "\nThe configuration does not work:";
  const char* separator = " ";
  for (const EndpointCheck& check : checks) {
    text += separator;
    text += check.name;
    // `not_made` is tested first, so an endpoint that was not tried is not listed as failed.
    text += !check.not_made.empty() ? " not checked" : check.worked ? " worked" : " failed";
    separator = ", ";
  }
  return text + ".\n";
}

}  // namespace valmora::rpc_server::adapters
