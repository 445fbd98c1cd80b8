/*
 * Serves prepared answers over loopback HTTP or HTTPS and records what was asked. Each connection
 * runs serve, which parses a request head, has take_request record it and copy out an answer,
 * waits out the delay and sends the bytes. Answers, targets and counters are shared between
 * connection threads and the test's calls, so mutex_ guards them, but it is not held during the
 * delay or the sending. Since answers are copied, a later answer or answer_at call affects only
 * requests not yet taken.
 */
#include "servers/stub_http_server.hpp"

#include <algorithm>
#include <optional>

namespace valmora::test_support {

namespace {

std::unique_ptr<ServerTls> tls_for(const std::string& cert_file, const std::string& key_file) {
  if (cert_file.empty()) return nullptr;
  return std::make_unique<ServerTls>(cert_file, key_file);
}

// The answer as it goes over the wire; a cut one ends halfway through its body.
std::string response_bytes(const StubAnswer& answer) {
  std::string headers;
  for (const auto& [name, value] : answer.headers) {
    headers.append(name).append(": ").append(value).append("\r\n");
  }
  if (!answer.body.empty() || answer.cut_body) {
    headers += "Content-Type: " + answer.content_type + "\r\n";
  }
  std::string bytes = http_response(status_line(answer.status), answer.body, headers);
  // The head was made with the full body, so only the tail comes off here: a 5-byte body loses 5 -
  // 5 / 2 = 3 bytes and keeps 2.
  if (answer.cut_body) bytes.resize(bytes.size() - (answer.body.size() - answer.body.size() / 2));
  return bytes;
}

}  // namespace

StubHttpServer::StubHttpServer() : StubHttpServer(std::string(), std::string()) {}

// tls_ is declared before server_, so the raw pointer passed on here is ready in time and outlives
// the server.
StubHttpServer::StubHttpServer(const std::string& cert_file, const std::string& key_file)
    : tls_(tls_for(cert_file, key_file)),
      server_([this](LoopbackConnection& connection) { serve(connection); },
              LoopbackOptions{.tls = tls_.get()}) {}

bool StubHttpServer::ok() const { return server_.ok() && (tls_ == nullptr || tls_->ok()); }

std::string StubHttpServer::base_uri() const { return url("/"); }

std::string StubHttpServer::url(std::string_view path_and_query) const {
  std::string out = tls_ != nullptr ? "https://127.0.0.1:" : "http://127.0.0.1:";
  out += std::to_string(server_.port());
  out += path_and_query;
  return out;
}

void StubHttpServer::answer(StubAnswer answer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  default_answer_ = std::move(answer);
}

void StubHttpServer::answer_at(std::string path, StubAnswer answer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answers_by_path_.insert_or_assign(std::move(path), std::move(answer));
}

std::vector<std::string> StubHttpServer::targets() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

std::size_t StubHttpServer::most_at_once() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return most_at_once_;
}

StubAnswer StubHttpServer::take_request(const HttpRequest& request) {
  const std::lock_guard<std::mutex> lock(mutex_);
  targets_.push_back(request.target);
  most_at_once_ = std::max(most_at_once_, ++at_once_);
  // The lookup ignores the query, though the target recorded above keeps it.
  const auto found = answers_by_path_.find(request.path);
  return found != answers_by_path_.end() ? found->second : default_answer_;
}

void StubHttpServer::end_request() {
  const std::lock_guard<std::mutex> lock(mutex_);
  --at_once_;
}

// Each request is answered after its answer's delay; a cut answer ends the
// connection.
void StubHttpServer::serve(LoopbackConnection& connection) {
  while (const std::optional<std::string> head = connection.read_request_head()) {
    const std::optional<HttpRequest> request = parse_request_head(*head);
    if (!request) return;
    const StubAnswer answer = take_request(*request);
    const bool waited = connection.pause(answer.delay);
    // Comes before the returns below, so a broken-off pause still lowers the count; sending is not
    // counted.
    end_request();
    if (!waited || !connection.send(response_bytes(answer)) || answer.cut_body) return;
  }
}

}  // namespace valmora::test_support
