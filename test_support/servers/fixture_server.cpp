/*
 * Runs an httplib server on a thread of its own and answers a fixed set of test routes. The
 * constructor picks plain HTTP or TLS, adds the routes, binds a free port and waits briefly for
 * the server to run. A handler that runs before routing records each request, and requests() and
 * connections() read from that record. Slow routes sleep on a condition variable that release()
 * signals, and the destructor releases them before it stops the server and joins its thread.
 */
#include "servers/fixture_server.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace valmora::test_support {

// State shared by the test thread and httplib's worker threads. Handlers capture its address, so
// it must outlive the server thread; the destructor of FixtureServer joins that thread before this
// goes.
struct FixtureServer::State {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  bool https = false;
  int port = -1;

  // Guards `released` and `requests`; the other fields are set up before the server thread starts.
  mutable std::mutex mutex;
  std::condition_variable released_signal;
  bool released = false;
  std::vector<RecordedRequest> requests;

  // Waits until `duration` passed or the server is released; true if released.
  bool wait(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers wake-ups without a cause and a release that came before the wait: once
    // `released` is set, later waits return at once.
    return released_signal.wait_for(lock, duration, [this] { return released; });
  }

  void record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.target = request.target;
    for (const auto& [name, value] : request.headers) {
      // The server adds these itself.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT") {
        continue;
      }
      recorded.headers.emplace_back(name, value);
    }
    recorded.remote_addr = request.remote_addr;
    recorded.remote_port = request.remote_port;
    // The lock is taken only after the copy is built, so it is held just for the append.
    const std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(std::move(recorded));
  }

  void add_routes() {
    httplib::Server& s = *server;
    // Accepted sockets inherit these: without TCP_NODELAY the head and the
    // body of an answer wait for delayed acknowledgements.
    s.set_socket_options([](socket_t socket) {
      const int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
      setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    });
    // High limits keep httplib from closing a connection between a test's requests, which would
    // raise the count in connections().
    s.set_keep_alive_max_count(1000);
    s.set_keep_alive_timeout(30);
    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      record(request);
      // Unhandled lets the request go on to its route; this handler only observes. Because it runs
      // before routing, requests that match no route are recorded too.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Get("/text", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello, world", "text/plain");
    });
    s.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_content("status " + std::string(request.matches[1]), "text/plain");
    });
    s.Get(R"(/size/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::string(std::stoul(request.matches[1]), 'x'), "text/plain");
    });
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const std::size_t size = std::stoul(request.matches[1]);
      // httplib calls the provider again with the count of bytes written so far. For
      // /chunked/10000 the pieces are 4096, 4096 and 1808 bytes; the next call has offset 10000
      // and ends the body. With size 0 the first call ends it.
      response.set_chunked_content_provider(
          "text/plain", [size](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
              sink.done();
              return true;
            }
            const std::string piece(std::min<std::size_t>(size - offset, 4096), 'x');
            return sink.write(piece.data(), piece.size());
          });
    });
    s.Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.target, "text/plain");
    });
    s.Get(R"(/redirect/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      // The target comes from the query and is sent as given, so a test can name another host, a
      // relative path or something malformed.
      response.set_header("Location", request.get_param_value("to"));
      response.set_content("moved", "text/plain");
    });
    s.Get(R"(/chain/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      // /chain/2 leads to /chain/1 and then /chain/0, so N is the number of redirects a client
      // follows before the 200.
      const int left = std::stoi(request.matches[1]);
      if (left == 0) {
        response.set_content("end of chain", "text/plain");
        return;
      }
      response.status = 302;
      response.set_header("Location", "/chain/" + std::to_string(left - 1));
    });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "/loop");
    });
    s.Get("/slow-head", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string ms = request.get_param_value("ms");
      // Without `ms` the answer waits 10 seconds, unless release() comes first.
      wait(std::chrono::milliseconds(ms.empty() ? 10000 : std::stoi(ms)));
      response.set_content("late", "text/plain");
    });
    s.Get("/slow-redirect", [this](const httplib::Request& request, httplib::Response& response) {
      wait(std::chrono::milliseconds(std::stoi(request.get_param_value("ms"))));
      response.status = 302;
      response.set_header("Location", request.get_param_value("to"));
    });
    s.Get("/stall-body", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(
          1000, "text/plain", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // The first call sends 10 of the 1000 announced bytes. The next one has offset 10 and
            // falls through to the wait.
            if (offset == 0) {
              sink.write("0123456789", 10);
              return true;
            }
            // Release or 10 seconds, whichever comes first; either way the false below makes
            // httplib give up the answer and close the connection.
            wait(std::chrono::seconds(10));
            return false;  // the body never completes
          });
    });
  }
};

FixtureServer::FixtureServer(const std::string& cert_file, const std::string& key_file)
    : state_(std::make_unique<State>()) {
  if (!cert_file.empty()) {
    state_->https = true;
    state_->server = std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str());
  } else {
    state_->server = std::make_unique<httplib::Server>();
  }
  // An unusable certificate or key makes the TLS server invalid. The port then stays at -1 and
  // ok() is false.
  if (!state_->server->is_valid()) return;
  state_->add_routes();
  // Binding before the thread starts means that the port is known, and url() usable, when the
  // constructor returns.
  state_->port = state_->server->bind_to_any_port("127.0.0.1");
  if (state_->port <= 0) return;
  state_->thread = std::thread([server = state_->server.get()] { server->listen_after_bind(); });
  // listen_after_bind() blocks its own thread, so readiness has to be polled: 500 steps of 2 ms,
  // about a second. If the server is still not running by then, ok() reports it.
  for (int i = 0; i < 500 && !state_->server->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

FixtureServer::~FixtureServer() {
  // Handlers asleep in wait() must wake first, or the join below would last until their time ran
  // out.
  release();
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

bool FixtureServer::ok() const { return state_->port > 0 && state_->server->is_running(); }

std::uint16_t FixtureServer::port() const { return static_cast<std::uint16_t>(state_->port); }

std::string FixtureServer::url(std::string_view path) const {
  std::string out = state_->https ? "https://127.0.0.1:" : "http://127.0.0.1:";
  out += std::to_string(state_->port);
  out += path;
  return out;
}

std::vector<RecordedRequest> FixtureServer::requests() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

std::size_t FixtureServer::connections() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  // A connection is known by the client's address and port, so ten requests over one kept-alive
  // connection count once. A connection that sent no request is not seen here.
  std::set<std::pair<std::string, int>> seen;
  for (const RecordedRequest& request : state_->requests) {
    seen.emplace(request.remote_addr, request.remote_port);
  }
  return seen.size();
}

void FixtureServer::release() {
  {
    // The flag changes under the mutex so that a waiter cannot miss it between testing the
    // predicate and going to sleep.
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->released = true;
  }
  state_->released_signal.notify_all();
}

}  // namespace valmora::test_support
