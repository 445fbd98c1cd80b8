#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The one place where tests and benchmarks open sockets on 127.0.0.1.
namespace valmora::test_support {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

// A listening socket on 127.0.0.1 at a port the system chose, which goes to
// `port`, with room for `backlog` connections not yet accepted; -1 when none
// could be opened.
int listen_on_loopback(std::uint16_t& port, int backlog = 16);

// A socket bound to 127.0.0.1 at a port the system chose, which goes to
// `port`, but not listening: connections to it are refused. -1 when none
// could be bound.
int bind_on_loopback(std::uint16_t& port);

// Waits until something accepts connections on 127.0.0.1:port.
bool wait_for_port(std::uint16_t port,
                   std::chrono::milliseconds patience = std::chrono::seconds(10));

// One accepted connection, as the script of a server sees it. Waits poll in
// short steps, so that a stopping server is noticed quickly.
class LoopbackConnection {
 public:
  LoopbackConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  int fd() const { return fd_; }
  bool stopping() const { return stopping_; }
  // Reads up to the end of the next request head (a GET has no body) and
  // gives it; nothing once the peer has closed or the server stops. Bytes
  // past the head are kept for the next request.
  std::optional<std::string> read_request_head();
  // Writes all of `bytes`; false once the peer has gone or the server stops.
  bool send(std::string_view bytes);
  // Waits until the peer closes the connection; false when `patience` ran
  // out (or the server stopped) first.
  bool wait_for_close(std::chrono::milliseconds patience);
  // Ends the sending side, then reads what the peer still sends until it
  // pauses, so that the peer can read everything before the socket goes.
  void end_sending();
  // Ends the connection with a TCP reset instead of an orderly close.
  void reset();
  bool is_reset() const { return fd_ < 0; }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
  std::string received_;  // read past the last request head
};

// What a server does with one connection; the connection is closed when it
// returns (unless it was reset).
using ServeConnection = std::function<void(LoopbackConnection&)>;

// A TCP server on 127.0.0.1 at a port the system chose, the core of the
// scripted test servers: each connection it accepts is served by a thread of
// its own, so a stalled one never holds up the next. The destructor stops it
// and waits for every connection's thread; an owner declares it after the
// state its script uses.
class LoopbackServer {
 public:
  explicit LoopbackServer(ServeConnection serve);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return listener_ >= 0; }
  std::uint16_t port() const { return port_; }
  // Connections accepted so far.
  std::size_t connections() const { return connections_.load(); }
  // Stops accepting and waits for every connection's thread; for an owner
  // that must outlive its connections' use of what it frees first.
  void stop();

 private:
  void accept_connections();

  ServeConnection serve_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::vector<std::thread> connection_threads_;  // touched by the acceptor only
  std::thread acceptor_;
};

}  // namespace valmora::test_support
