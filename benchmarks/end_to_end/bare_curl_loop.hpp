#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The limit the server is measured against: libcurl alone, one easy handle
// reused for every GET (so one kept-alive connection and one TLS session),
// the body appended to a reused buffer and otherwise ignored.
namespace valmora::end_to_end {

class BareCurlLoop {
 public:
  // `ca_file` is trusted for HTTPS; no proxy is ever used.
  explicit BareCurlLoop(const std::string& ca_file);
  ~BareCurlLoop();
  BareCurlLoop(const BareCurlLoop&) = delete;
  BareCurlLoop& operator=(const BareCurlLoop&) = delete;

  // Asks for `encodings` (e.g. "gzip") from now on, and decodes what comes so.
  void accept_encoding(const char* encodings);

  // One GET; false unless it answered 200. The body stays in body().
  bool get(const std::string& url);
  const std::string& body() const noexcept { return body_; }

 private:
  void* handle_;
  std::string body_;
};

}  // namespace valmora::end_to_end
