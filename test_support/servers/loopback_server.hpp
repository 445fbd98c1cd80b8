#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

struct ssl_st;  // OpenSSL's SSL

// The one place where tests and benchmarks open sockets on 127.0.0.1; TLS on
// its connections is in loopback_tls.hpp.
namespace valmora::test_support {

class ServerTls;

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

// Where a connection came from.
struct PeerAddress {
  std::string address;  // e.g. "127.0.0.1"
  int port = 0;
};

// The sockets of a server's open connections, so that stopping the server
// wakes every connection that waits in a blocking call.
class OpenSockets {
 public:
  void add(int fd);
  // Forgets `fd` and closes it.
  void close(int fd);
  // Shuts every open socket down; the connections' own calls then fail.
  void shut_down_all();

 private:
  std::mutex mutex_;
  std::set<int> fds_;
};

// One accepted connection, as the script of a server sees it; over TLS when
// the server has it, the handshake done. Waits poll in short steps, so that
// a stopping server is noticed quickly.
class LoopbackConnection {
 public:
  LoopbackConnection(int fd, ssl_st* tls, const std::atomic<bool>& stopping, OpenSockets& open)
      : fd_(fd), tls_(tls), stopping_(stopping), open_(open) {}
  // Closes the connection (TLS first), unless it was reset.
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  int fd() const { return fd_; }
  // The connection's TLS session, or null on a plain connection. A script
  // that reads and writes through it itself keeps the socket blocking.
  ssl_st* tls() const { return tls_; }
  bool stopping() const { return stopping_; }
  PeerAddress peer() const;
  // Waits until bytes come and gives them; nothing once the peer has gone
  // or the server stops.
  std::optional<std::string> receive();
  // Reads up to the end of the next request head (a GET has no body) and
  // gives it; nothing once the peer has closed or the server stops. Bytes
  // past the head are kept for the next request.
  std::optional<std::string> read_request_head();
  // Writes all of `bytes`; false once the peer has gone or the server stops.
  bool send(std::string_view bytes);
  // Waits for `duration`; false when the server stopped first.
  bool pause(std::chrono::milliseconds duration) const;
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
  enum class Step { Bytes, Nothing, Gone };
  // One poll step, then one read into `bytes` if anything came.
  Step read_step(std::string& bytes);

  int fd_;
  ssl_st* tls_;
  const std::atomic<bool>& stopping_;
  OpenSockets& open_;
  std::string received_;  // read past the last request head
};

// What a server does with one connection; the connection is closed when it
// returns (unless it was reset).
using ServeConnection = std::function<void(LoopbackConnection&)>;

struct LoopbackOptions {
  // When set, each connection's TLS handshake comes before it is served;
  // one that fails ends the connection unserved.
  const ServerTls* tls = nullptr;
  // Connections the system holds until they are accepted.
  int backlog = 16;
};

// A TCP server on 127.0.0.1 at a port the system chose, the core of the
// scripted test servers: each connection it accepts is served by a thread of
// its own, so a stalled one never holds up the next. The destructor stops it
// and waits for every connection's thread; an owner declares it after the
// state its script uses.
class LoopbackServer {
 public:
  explicit LoopbackServer(ServeConnection serve, LoopbackOptions options = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool ok() const { return listener_ >= 0; }
  std::uint16_t port() const { return port_; }
  // Connections accepted so far.
  std::size_t connections() const { return connections_.load(); }
  // Stops accepting, wakes every connection and waits for its thread; for
  // an owner that must outlive its connections' use of what it frees first.
  void stop();

 private:
  struct Worker {
    std::thread thread;
    bool finished = false;  // guarded by workers_mutex_
  };

  void accept_connections();
  void serve_socket(int fd, Worker& worker);
  // Joins the threads of connections that have ended.
  void join_finished_workers();

  ServeConnection serve_;
  LoopbackOptions options_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  OpenSockets open_;
  std::mutex workers_mutex_;
  std::list<Worker> workers_;  // a list: a Worker stays put while its thread runs
  std::thread acceptor_;
};

}  // namespace valmora::test_support
