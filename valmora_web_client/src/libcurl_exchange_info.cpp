/*
 * Copies what libcurl remembers of a handle's last transfer into an ExchangeReport, asking for one
 * fact at a time so that a refused query does not stop the rest. The status is read before the
 * HTTP version, because the version is only reported once a status is known. A missing peer,
 * status or certificate leaves its fields as they were, whereas a timing that libcurl refuses is
 * written as 0.
 */
#include "libcurl_exchange_info.hpp"

#include <string>
#include <string_view>

namespace valmora::web_client {

namespace {

// An unlisted version gives an empty text, which replaces whatever version the report held.
std::string http_version_text(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0:
      return "HTTP/1.0";
    case CURL_HTTP_VERSION_1_1:
      return "HTTP/1.1";
    case CURL_HTTP_VERSION_2_0:
      return "HTTP/2";
    case CURL_HTTP_VERSION_3:
      return "HTTP/3";
    default:
      return {};
  }
}

// The value of the certificate field `name` ("Subject:CN = host" gives
// "CN = host" for "Subject"), or nothing when the line is another field's.
std::string_view field_value(std::string_view line, std::string_view name) {
  // The length test comes first so that line[name.size()] exists. "Subject:" passes with an empty
  // value, which callers can't tell from another field's line and skip alike.
  if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
      line[name.size()] != ':') {
    return {};
  }
  return line.substr(name.size() + 1);
}

// The subject, issuer and expiry of the first certificate of the chain,
// which is the server's own.
void read_certificate(CURL* curl, ExchangeReport& report) {
  curl_certinfo* chain = nullptr;
  // The chain belongs to the handle, so it is not freed here. The count must be checked before
  // certinfo[0] is read.
  if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &chain) != CURLE_OK || chain == nullptr ||
      chain->num_of_certs < 1) {
    return;
  }
  for (const curl_slist* line = chain->certinfo[0]; line != nullptr; line = line->next) {
    const std::string_view text = line->data;
    if (const auto subject = field_value(text, "Subject"); !subject.empty()) {
      report.certificate_subject = subject;
    } else if (const auto issuer = field_value(text, "Issuer"); !issuer.empty()) {
      report.certificate_issuer = issuer;
    } else if (const auto expiry = field_value(text, "Expire date"); !expiry.empty()) {
      report.certificate_expiry = expiry;
    }
  }
}

std::int64_t microseconds(CURL* curl, CURLINFO info) {
  curl_off_t value = 0;
  if (curl_easy_getinfo(curl, info, &value) != CURLE_OK) return 0;
  return static_cast<std::int64_t>(value);
}

}  // namespace

void read_libcurl_exchange_info(CURL* curl, ExchangeReport& report) {
  const char* address = nullptr;
  long port = 0;
  // The port is asked for only once there is an address, and both must succeed, so the report does
  // not get half a peer.
  if (curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address != nullptr &&
      *address != '\0' && curl_easy_getinfo(curl, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK) {
    report.remote_address = std::string(address) + " port " + std::to_string(port);
  }
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) report.status = status;
  long version = 0;
  if (report.status != 0 && curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version) == CURLE_OK) {
    report.http_version = http_version_text(version);
  }
  read_certificate(curl, report);
  report.name_lookup_us = microseconds(curl, CURLINFO_NAMELOOKUP_TIME_T);
  report.connect_us = microseconds(curl, CURLINFO_CONNECT_TIME_T);
  // libcurl counts these times from the start of the transfer, so a single phase is the difference
  // between two of them.
  report.tls_us = microseconds(curl, CURLINFO_APPCONNECT_TIME_T);
  report.first_byte_us = microseconds(curl, CURLINFO_STARTTRANSFER_TIME_T);
  report.total_us = microseconds(curl, CURLINFO_TOTAL_TIME_T);
  curl_off_t received = 0;
  // Only a positive count is converted, since a negative one would wrap to a huge unsigned number.
  if (curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK && received > 0) {
    report.body_bytes_received = static_cast<std::uint64_t>(received);
  }
}

}  // namespace valmora::web_client
