/*
 * Provides loopback sockets and a small threaded TCP server for tests. One thread accepts
 * connections and starts a thread for each, which wraps the socket in a LoopbackConnection and
 * passes it to the given serve function. Blocking work is cut into short polls so that these
 * threads can look at stopping_ between steps. stop() relies on that: it sets the flag and then
 * joins them all.
 */
#include "servers/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace valmora::test_support {

namespace {

// Polls in short steps, so that a stopping server is noticed quickly.
constexpr int kPollStepMs = 50;

// Also true on a hang-up or socket error, since `revents` is not examined; the recv or send that
// follows then reports it. A timeout gives false, and most callers just try again.
bool ready(int fd, short events) {
  pollfd entry{fd, events, 0};
  return poll(&entry, 1, kPollStepMs) > 0;
}

// Port 0 asks the kernel to choose a free port, which getsockname then reveals.
sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// Returns only the number, or 0 on failure; the socket is closed, so nothing holds the port
// afterwards. bind_on_loopback keeps its socket open instead.
std::uint16_t free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof(address);
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// `port` is written only on success, and the caller then owns the descriptor.
int bind_on_loopback(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int listen_on_loopback(std::uint16_t& port, int backlog) {
  const int fd = bind_on_loopback(port);
  // Passes on a failed bind as -1 and a listening socket as it is; only a failed listen goes on to
  // the close.
  if (fd < 0 || listen(fd, backlog) == 0) return fd;
  close(fd);
  return -1;
}

bool wait_for_port(std::uint16_t port, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    // A refused connection means that nobody listens yet, so it tries again with a new socket
    // until the deadline.
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::optional<std::string> LoopbackConnection::read_request_head() {
  while (fd_ >= 0 && !stopping_) {
    const std::size_t end = received_.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::string head = received_.substr(0, end + 4);
      // Bytes after the blank line stay in received_. If two requests arrive together, the next
      // call returns the second without reading from the socket.
      received_.erase(0, end + 4);
      return head;
    }
    if (!ready(fd_, POLLIN)) continue;
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    // The peer closed or the socket failed; a head that arrived only in part is not returned.
    if (got <= 0) return std::nullopt;
    received_.append(buffer, static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

bool LoopbackConnection::send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0 && !stopping_) {
    if (!ready(fd_, POLLOUT)) continue;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the test process. The kernel may take only part, say 3000 of 5000 bytes, and the
    // loop then sends the rest.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  // Bytes left over mean that the connection was reset or the server is stopping.
  return bytes.empty();
}

bool LoopbackConnection::wait_for_close(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (fd_ >= 0 && !stopping_ && std::chrono::steady_clock::now() < deadline) {
    if (!ready(fd_, POLLIN)) continue;
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    // Data that arrives meanwhile is read and dropped; an orderly close and a connection error
    // both count as closed.
    if (got == 0 || (got < 0 && errno != EINTR)) return true;
  }
  return false;
}

void LoopbackConnection::end_sending() {
  if (fd_ < 0) return;
  // The peer sees the end of the data while this side can still read. Draining what it sent
  // matters because closing a socket with unread input can send a reset and cost the peer the end
  // of the answer. The loop ends after one quiet poll step of 50 ms.
  shutdown(fd_, SHUT_WR);
  char buffer[4096];
  while (!stopping_ && ready(fd_, POLLIN)) {
    if (recv(fd_, buffer, sizeof buffer, 0) <= 0) break;
  }
}

void LoopbackConnection::reset() {
  if (fd_ < 0) return;
  // A zero linger time turns the close into a reset.
  const linger abort_on_close{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  close(fd_);
  // With -1 here the other methods return without touching the descriptor, whose number the system
  // may already have given to another file.
  fd_ = -1;
}

LoopbackServer::LoopbackServer(ServeConnection serve) : serve_(std::move(serve)) {
  listener_ = listen_on_loopback(port_);
  // The thread starts last, once the listener and serve_ are in place, and not at all if listening
  // failed.
  if (listener_ >= 0) acceptor_ = std::thread([this] { accept_connections(); });
}

LoopbackServer::~LoopbackServer() { stop(); }

// The order matters. The acceptor is joined first because it adds to connection_threads_ and polls
// the listener; after that the list is stable and the listener can be closed. A second call finds
// nothing left to do, so an owner may stop the server before its destructor does.
void LoopbackServer::stop() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& thread : connection_threads_) thread.join();
  connection_threads_.clear();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

void LoopbackServer::accept_connections() {
  while (!stopping_) {
    if (!ready(listener_, POLLIN)) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // Finished threads stay in the list until stop() joins them.
    connection_threads_.emplace_back([this, fd] {
      LoopbackConnection connection(fd, stopping_);
      serve_(connection);
      // After a reset the descriptor is already closed, and closing it again could hit an
      // unrelated file that got the same number.
      if (!connection.is_reset()) close(fd);
    });
  }
}

}  // namespace valmora::test_support
