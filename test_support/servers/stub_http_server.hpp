#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "servers/http1_messages.hpp"
#include "servers/loopback_server.hpp"
#include "servers/loopback_tls.hpp"

namespace valmora::test_support {

// What the stub answers to a GET.
struct StubAnswer {
  StubAnswer() = default;
  StubAnswer(int status_code, std::string body_bytes, std::string type = "application/json")
      : status(status_code), body(std::move(body_bytes)), content_type(std::move(type)) {}

  // The same answer with one more header.
  StubAnswer with_header(std::string name, std::string value) const {
    StubAnswer out = *this;
    out.headers.emplace_back(std::move(name), std::move(value));
    return out;
  }
  // The same answer with a body that cannot be read to the end: its whole
  // length is announced, its first half sent, then the connection dropped.
  StubAnswer cut() const {
    StubAnswer out = *this;
    out.cut_body = true;
    return out;
  }

  // The same answer, sent only after `wait`.
  StubAnswer after(std::chrono::milliseconds wait) const {
    StubAnswer out = *this;
    out.delay = wait;
    return out;
  }

  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  bool cut_body = false;
};

// An HTTP server on 127.0.0.1 (a free port) in the test process that stands in
// for the remote price API. It answers every GET with the answer set for the
// request's path, or else with the default answer, and records each request
// target (path and query as sent). Given a certificate and its key, it speaks
// HTTPS instead. Connections are kept alive, each served by a thread of its
// own, so requests on several connections are answered at once.
class StubHttpServer {
 public:
  StubHttpServer();
  StubHttpServer(const std::string& cert_file, const std::string& key_file);
  StubHttpServer(const StubHttpServer&) = delete;
  StubHttpServer& operator=(const StubHttpServer&) = delete;

  bool ok() const;
  std::uint16_t port() const { return server_.port(); }
  // "http://127.0.0.1:PORT/" (or https): a base URI whose path is "/".
  std::string base_uri() const;
  // "http://127.0.0.1:PORT" (or https) followed by `path_and_query`.
  std::string url(std::string_view path_and_query) const;

  void answer(StubAnswer answer);
  void answer_at(std::string path, StubAnswer answer);

  std::vector<std::string> targets() const;
  // The most requests that were being answered at the same time.
  std::size_t most_at_once() const;

 private:
  void serve(LoopbackConnection& connection);
  // Records the request and gives its answer.
  StubAnswer take_request(const HttpRequest& request);
  void end_request();

  std::unique_ptr<ServerTls> tls_;  // null for plain HTTP
  mutable std::mutex mutex_;
  StubAnswer default_answer_;
  std::map<std::string, StubAnswer, std::less<>> answers_by_path_;
  std::vector<std::string> targets_;
  std::size_t at_once_ = 0;
  std::size_t most_at_once_ = 0;
  LoopbackServer server_;  // last: it stops before the state it serves from goes
};

}  // namespace valmora::test_support
