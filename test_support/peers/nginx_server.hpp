#pragma once

#include <cstdint>
#include <string>

#include "environment/temp_dir.hpp"
#include "processes/child_process.hpp"

namespace valmora::test_support {

// Debian's nginx on 127.0.0.1, over TLS (the test PKI's server certificate)
// or plain HTTP, run in the foreground with every file it writes in a
// temporary directory. `http_directives` go into the http block
// (keepalive_timeout, say); `locations` into the one server block.
class NginxServer {
 public:
  NginxServer(const std::string& http_directives, const std::string& locations, bool tls = true);
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool ok() const { return ok_; }
  // "https://127.0.0.1:PORT" (or http) followed by `path`.
  std::string url(const std::string& path) const;
  // What nginx wrote to its error log, to tell why it did not start.
  std::string error_log() const;

 private:
  TempDir directory_;
  std::uint16_t port_ = 0;
  bool tls_ = true;
  ChildProcess process_;
  bool ok_ = false;
};

}  // namespace valmora::test_support
