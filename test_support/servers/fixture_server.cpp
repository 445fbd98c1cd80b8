/*
 * Answers an HTTP client under test with responses chosen by the request's path. Each connection
 * runs serve(), which reads and parses request heads in a loop, records each parsed request and
 * passes it to answer(), whose result says whether the loop goes on. The request log, the
 * connection count and the release flag are shared by the connection threads and the test, so one
 * mutex guards them. Slow routes park in wait(), which release() ends early.
 */
#include "servers/fixture_server.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace valmora::test_support {

namespace {

constexpr std::chrono::seconds kLongWait{10};

std::unique_ptr<ServerTls> tls_for(const std::string& cert_file, const std::string& key_file) {
  if (cert_file.empty()) return nullptr;
  return std::make_unique<ServerTls>(cert_file, key_file);
}

// The number that makes up all of `text`; nothing when it is not one.
template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it can't use, so "12a" yields 12 with `stop` short of
  // `end` and is refused here. A number too large for the type comes back as an error.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The number after `prefix` when `path` is `prefix` followed by one.
template <typename Number>
std::optional<Number> number_after(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return std::nullopt;
  return whole_number<Number>(path.substr(prefix.size()));
}

std::string text_response(int status, std::string_view body) {
  return http_response(status_line(status), body, "Content-Type: text/plain\r\n");
}

std::string redirect_response(int status, std::string_view location, std::string_view body = {}) {
  std::string headers = "Location: " + std::string(location) + "\r\n";
  if (!body.empty()) headers += "Content-Type: text/plain\r\n";
  return http_response(status_line(status), body, headers);
}

// `size` bytes of "x" in chunks of 4 KiB, with no Content-Length.
std::string chunked_response(std::size_t size) {
  constexpr std::size_t kChunk = 4096;
  std::string out =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  // A size of 5000 gives two chunks, 4096 bytes under "1000" and 904 bytes under "388". A size of
  // 0 skips the loop and leaves just the closing chunk.
  for (std::size_t offset = 0; offset < size; offset += kChunk) {
    const std::size_t piece = std::min(size - offset, kChunk);
    // to_chars writes no terminator, so the array starts zeroed and its last byte is kept out of
    // reach; the append below relies on that zero.
    char length[17] = {};
    (void)std::to_chars(length, length + sizeof length - 1, piece, 16);
    out += length;
    out += "\r\n" + std::string(piece, 'x') + "\r\n";
  }
  out += "0\r\n\r\n";
  return out;
}

// The milliseconds of the query's "ms", or `otherwise` when it has none.
std::chrono::milliseconds wait_of(const HttpRequest& request, std::chrono::milliseconds otherwise) {
  const std::optional<int> ms = whole_number<int>(query_value(request.query, "ms"));
  return ms ? std::chrono::milliseconds(*ms) : otherwise;
}

}  // namespace

FixtureServer::FixtureServer(const std::string& cert_file, const std::string& key_file)
    : tls_(tls_for(cert_file, key_file)),
      server_([this](LoopbackConnection& connection) { serve(connection); },
              LoopbackOptions{.tls = tls_.get()}) {}

FixtureServer::~FixtureServer() {
  // Handlers parked in wait() are let go before the stop, as they could otherwise sleep out their
  // full duration.
  release();
  server_.stop();
}

bool FixtureServer::ok() const { return server_.ok() && (tls_ == nullptr || tls_->ok()); }

std::string FixtureServer::url(std::string_view path) const {
  std::string out = tls_ != nullptr ? "https://127.0.0.1:" : "http://127.0.0.1:";
  out += std::to_string(server_.port());
  out += path;
  return out;
}

std::vector<RecordedRequest> FixtureServer::requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::size_t FixtureServer::connections() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return connections_with_requests_;
}

void FixtureServer::release() {
  {
    // The flag changes under the mutex so that a thread in wait() can't test it, miss the signal
    // and sleep on. It is never cleared, so later waits return at once.
    const std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  released_signal_.notify_all();
}

void FixtureServer::wait(std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  released_signal_.wait_for(lock, duration, [this] { return released_; });
}

void FixtureServer::record(const HttpRequest& request, const PeerAddress& peer) {
  const std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back({request.target, request.headers, peer.address, peer.port});
}

void FixtureServer::serve(LoopbackConnection& connection) {
  const PeerAddress peer = connection.peer();
  bool first = true;
  while (const std::optional<std::string> head = connection.read_request_head()) {
    const std::optional<HttpRequest> request = parse_request_head(*head);
    if (!request) return;
    // Recording comes before answering, so a client that already has its response will find the
    // request in requests().
    record(*request, peer);
    // A connection that closes without a parsed request is not counted, and further requests on a
    // kept-alive one don't count again.
    if (first) {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++connections_with_requests_;
      first = false;
    }
    if (!answer(*request, connection)) return;
  }
}

// Routes are tried in order against the decoded path without its query. A malformed number, as in
// "/size/abc", matches no numeric route and falls through to the 404.
bool FixtureServer::answer(const HttpRequest& request, LoopbackConnection& connection) {
  const std::string_view path = request.path;
  if (path == "/text") return connection.send(text_response(200, "hello, world"));
  if (const auto status = number_after<int>(path, "/status/")) {
    return connection.send(text_response(*status, "status " + std::to_string(*status)));
  }
  if (const auto size = number_after<std::size_t>(path, "/size/")) {
    return connection.send(text_response(200, std::string(*size, 'x')));
  }
  if (const auto size = number_after<std::size_t>(path, "/chunked/")) {
    return connection.send(chunked_response(*size));
  }
  if (path == "/echo") return connection.send(text_response(200, request.target));
  if (const auto status = number_after<int>(path, "/redirect/")) {
    return connection.send(redirect_response(*status, query_value(request.query, "to"), "moved"));
  }
  if (const auto left = number_after<int>(path, "/chain/")) {
    // /chain/2 leads to /chain/1 and then /chain/0: two redirects, three requests.
    if (*left == 0) return connection.send(text_response(200, "end of chain"));
    return connection.send(redirect_response(302, "/chain/" + std::to_string(*left - 1)));
  }
  if (path == "/loop") return connection.send(redirect_response(302, "/loop"));
  if (path == "/slow-head") {
    wait(wait_of(request, kLongWait));
    return connection.send(text_response(200, "late"));
  }
  if (path == "/slow-redirect") {
    wait(wait_of(request, kLongWait));
    return connection.send(redirect_response(302, query_value(request.query, "to")));
  }
  if (path == "/stall-body") {
    // The body never completes: ten of its thousand bytes, then the end.
    (void)connection.send(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
        "Content-Length: 1000\r\n\r\n0123456789");
    // Without release() the stall still ends after kLongWait. Returning false then ends serve()'s
    // loop, since the unfinished body leaves no place for another answer on this connection.
    wait(kLongWait);
    return false;
  }
  return connection.send(http_response(status_line(404), "", ""));
}

}  // namespace valmora::test_support
