/*
 * Runs blocking GETs on one libcurl easy handle: the constructor sets the lasting options and
 * get() changes only the URL. During a transfer libcurl hands the body to append_body piece by
 * piece, and it gathers in body_ until the next get() clears it.
 */
#include "bare_curl_loop.hpp"

#include <curl/curl.h>

namespace valmora::end_to_end {

namespace {
// libcurl treats a return value other than the number of bytes offered as a write error and ends
// the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}
}  // namespace

BareCurlLoop::BareCurlLoop(const std::string& ca_file) : handle_(curl_easy_init()) {
  CURL* handle = static_cast<CURL*>(handle_);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
  // The handle keeps this address, so the object must not move while it is in use.
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body_);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
}

BareCurlLoop::~BareCurlLoop() { curl_easy_cleanup(static_cast<CURL*>(handle_)); }

void BareCurlLoop::accept_encoding(const char* encodings) {
  curl_easy_setopt(static_cast<CURL*>(handle_), CURLOPT_ACCEPT_ENCODING, encodings);
}

bool BareCurlLoop::get(const std::string& url) {
  CURL* handle = static_cast<CURL*>(handle_);
  body_.clear();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  if (curl_easy_perform(handle) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status == 200;
}

}  // namespace valmora::end_to_end
