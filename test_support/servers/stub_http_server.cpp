/*
 * Runs an httplib server on a thread of its own and answers GETs from a table that tests may
 * change while it runs. A request passes through take_request(), which records it and copies its
 * answer under the mutex, then sleeps, fills in the response and calls end_request(). The copy
 * lets the delay pass without the lock, so slow answers can overlap and the test can still call
 * the accessors.
 */
#include "servers/stub_http_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace valmora::test_support {

struct StubHttpServer::State {
  std::unique_ptr<httplib::Server> server;  // an httplib::SSLServer for HTTPS
  bool https = false;
  std::thread thread;
  int port = -1;

  mutable std::mutex mutex;
  StubAnswer default_answer;
  std::map<std::string, StubAnswer, std::less<>> answers_by_path;
  std::vector<std::string> targets;
  std::size_t at_once = 0;
  std::size_t most_at_once = 0;

  StubAnswer take_request(const httplib::Request& request) {
    const std::lock_guard<std::mutex> lock(mutex);
    targets.push_back(request.target);
    most_at_once = std::max(most_at_once, ++at_once);
    // The lookup uses the path without its query: "/a?x=1" finds the answer set for "/a", while
    // targets keeps "/a?x=1".
    const auto found = answers_by_path.find(request.path);
    return found != answers_by_path.end() ? found->second : default_answer;
  }

  // Pairs with take_request(); without it at_once would only grow and most_at_once would count all
  // requests.
  void end_request() {
    const std::lock_guard<std::mutex> lock(mutex);
    --at_once;
  }
};

namespace {

void respond(const StubAnswer& answer, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (answer.cut_body) {
    // httplib calls the provider after the handler has returned and its StubAnswer is gone, so the
    // lambda shares ownership of its own copy.
    auto body = std::make_shared<std::string>(answer.body);
    response.set_content_provider(body->size(), answer.content_type,
                                  [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    // For a body of 10 bytes, the first call at offset 0 sends 5;
                                    // the next comes at offset 5 and fails, with 10 announced.
                                    if (offset != 0) return false;  // drops the connection
                                    return sink.write(body->data(), body->size() / 2);
                                  });
  } else if (!answer.body.empty()) {
    response.set_content(answer.body, answer.content_type);
  }
}

}  // namespace

StubHttpServer::StubHttpServer() : StubHttpServer(std::string(), std::string()) {}

StubHttpServer::StubHttpServer(const std::string& cert_file, const std::string& key_file) {
  const bool https = !cert_file.empty();
  state_ = std::make_unique<State>();
  State& state = *state_;
  if (https) {
    state.server = std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str());
  } else {
    state.server = std::make_unique<httplib::Server>();
  }
  state.https = https;
  // Returning early leaves port at -1 and no thread, so ok() is false; a certificate or key that
  // cannot be loaded ends here.
  if (!state.server->is_valid()) return;
  state.server->Get(".*", [&state](const httplib::Request& request, httplib::Response& response) {
    const StubAnswer answer = state.take_request(request);
    std::this_thread::sleep_for(answer.delay);
    respond(answer, response);
    state.end_request();
  });
  state.port = state.server->bind_to_any_port("127.0.0.1");
  if (state.port <= 0) return;
  state.thread = std::thread([&state] { state.server->listen_after_bind(); });
  // stop() only ends a server that already runs, so wait for it to run.
  for (int i = 0; i < 5000 && !state.server->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

StubHttpServer::~StubHttpServer() {
  // The thread returns from listen_after_bind() only once the server stops, so stop() comes before
  // join(), and both before state_ is freed, which the handler uses by reference.
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

bool StubHttpServer::ok() const { return state_->port > 0 && state_->server->is_running(); }

std::uint16_t StubHttpServer::port() const { return static_cast<std::uint16_t>(state_->port); }

std::string StubHttpServer::base_uri() const { return url("/"); }

std::string StubHttpServer::url(std::string_view path_and_query) const {
  std::string out = state_->https ? "https://127.0.0.1:" : "http://127.0.0.1:";
  out += std::to_string(state_->port);
  out += path_and_query;
  return out;
}

void StubHttpServer::answer(StubAnswer answer) {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  // Requests already taken keep the answer they copied; only later ones see this one.
  state_->default_answer = std::move(answer);
}

void StubHttpServer::answer_at(std::string path, StubAnswer answer) {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->answers_by_path.insert_or_assign(std::move(path), std::move(answer));
}

std::vector<std::string> StubHttpServer::targets() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->targets;
}

std::size_t StubHttpServer::most_at_once() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->most_at_once;
}

}  // namespace valmora::test_support
