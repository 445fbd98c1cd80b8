#pragma once

#include <simdjson.h>

#include <string>

#include "bare_curl_loop.hpp"

// The least work any correct server must do: the bare loop's GETs, and a
// full parse of every body (grammar, UTF-8, numbers) by simdjson, whose
// parser and buffers are reused from one GET to the next.
namespace valmora::end_to_end {

class FloorLoop {
 public:
  explicit FloorLoop(const std::string& ca_file) : bare_(ca_file) {}

  // Asks for `encodings` (e.g. "gzip"); the body parsed is the decoded one.
  void accept_encoding(const char* encodings) { bare_.accept_encoding(encodings); }

  // One GET and the parse of its body; false unless it answered 200 with JSON.
  bool get(const std::string& url) {
    if (!bare_.get(url)) return false;
    simdjson::dom::element root;
    return parser_.parse(bare_.body()).get(root) == simdjson::SUCCESS;
  }
  const std::string& body() const noexcept { return bare_.body(); }

 private:
  BareCurlLoop bare_;
  simdjson::dom::parser parser_;
};

}  // namespace valmora::end_to_end
