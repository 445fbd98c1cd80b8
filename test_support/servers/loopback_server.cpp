#include "servers/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <thread>
#include <utility>

#include "servers/loopback_tls.hpp"

namespace valmora::test_support {

namespace {

// Polls in short steps, so that a stopping server is noticed quickly.
constexpr int kPollStepMs = 50;

// False on a timeout and also when a signal interrupts the poll, so callers loop. A hangup or an
// error counts as ready, and the read or write that follows then reports it.
bool ready(int fd, short events) {
  pollfd entry{fd, events, 0};
  return poll(&entry, 1, kPollStepMs) > 0;
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A peer that goes while a connection writes to it must end that
// connection, not the process: TLS writes to the socket without
// MSG_NOSIGNAL.
void block_sigpipe_in_this_thread() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  (void)pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

// Binds to port 0, which has the system choose, reads the choice back and closes the socket so
// that the caller can use the port. Gives 0 when binding fails.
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
  if (fd < 0 || listen(fd, backlog) == 0) return fd;
  close(fd);
  return -1;
}

bool wait_for_port(std::uint16_t port, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void OpenSockets::add(int fd) {
  const std::lock_guard<std::mutex> lock(mutex_);
  fds_.insert(fd);
}

void OpenSockets::close(int fd) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Erased and closed under one lock: otherwise the system could give the number to a new socket
  // and shut_down_all would hit that one.
  fds_.erase(fd);
  ::close(fd);
}

void OpenSockets::shut_down_all() {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const int fd : fds_) shutdown(fd, SHUT_RDWR);
}

LoopbackConnection::~LoopbackConnection() {
  if (fd_ < 0) return;
  if (tls_ != nullptr) {
    send_close_notify(tls_);
    free_tls(tls_);
  }
  open_.close(fd_);
}

PeerAddress LoopbackConnection::peer() const {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  PeerAddress peer;
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return peer;
  }
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr) peer.address = text;
  peer.port = ntohs(address.sin_port);
  return peer;
}

// Gone covers a reset connection, a stopping server, an orderly close and a failed read. Nothing
// means that the poll step passed or a signal came, and the caller tries again.
LoopbackConnection::Step LoopbackConnection::read_step(std::string& bytes) {
  if (fd_ < 0 || stopping_) return Step::Gone;
  const bool pending = tls_ != nullptr && tls_has_pending(tls_);
  if (!pending && !ready(fd_, POLLIN)) return stopping_ ? Step::Gone : Step::Nothing;
  char buffer[16384];
  long got = 0;
  if (tls_ != nullptr) {
    got = tls_read(tls_, buffer, sizeof buffer);
  } else {
    got = recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) return Step::Nothing;
  }
  if (got <= 0) return Step::Gone;
  bytes.append(buffer, static_cast<std::size_t>(got));
  return Step::Bytes;
}

std::optional<std::string> LoopbackConnection::receive() {
  std::string bytes;
  for (;;) {
    switch (read_step(bytes)) {
      case Step::Bytes:
        return bytes;
      case Step::Nothing:
        break;
      case Step::Gone:
        return std::nullopt;
    }
  }
}

std::optional<std::string> LoopbackConnection::read_request_head() {
  for (;;) {
    // Looks in what is left before reading, so a second head that came with the first needs no
    // socket read. With "GET / HTTP/1.1\r\n\r\nGET" `end` is 14, the head takes 18 bytes and "GET"
    // stays.
    const std::size_t end = received_.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::string head = received_.substr(0, end + 4);
      received_.erase(0, end + 4);
      return head;
    }
    if (read_step(received_) == Step::Gone) return std::nullopt;
  }
}

bool LoopbackConnection::send(std::string_view bytes) {
  // A TLS write blocks without polling; stop() ends it by shutting the socket down.
  if (tls_ != nullptr) return fd_ >= 0 && !stopping_ && tls_write(tls_, bytes);
  while (!bytes.empty() && fd_ >= 0 && !stopping_) {
    if (!ready(fd_, POLLOUT)) continue;
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return bytes.empty();
}

bool LoopbackConnection::pause(std::chrono::milliseconds duration) const {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (!stopping_) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    // A pause of 120 ms sleeps about 50, 50 and 20 ms, looking at the stop flag between.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        left, std::chrono::milliseconds(kPollStepMs)));
  }
  return false;
}

bool LoopbackConnection::wait_for_close(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::string ignored;
  while (std::chrono::steady_clock::now() < deadline) {
    // read_step also says Gone when the server stops, so the flag tells the two apart. What the
    // peer sends meanwhile is dropped.
    if (read_step(ignored) == Step::Gone) return !stopping_;
    ignored.clear();
  }
  return false;
}

void LoopbackConnection::end_sending() {
  if (fd_ < 0) return;
  // close_notify is itself data to send, so it has to go before the sending side shuts.
  if (tls_ != nullptr) send_close_notify(tls_);
  shutdown(fd_, SHUT_WR);
  char buffer[4096];
  // Closing a socket with unread input can make TCP send a reset, which may cost the peer data it
  // has not read yet. The loop ends at the peer's close or after one poll step of quiet.
  while (!stopping_ && ready(fd_, POLLIN)) {
    if (recv(fd_, buffer, sizeof buffer, 0) <= 0) break;
  }
}

void LoopbackConnection::reset() {
  if (fd_ < 0) return;
  if (tls_ != nullptr) free_tls(tls_);
  tls_ = nullptr;
  // A zero linger time turns the close into a reset.
  const linger abort_on_close{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  open_.close(fd_);
  fd_ = -1;
}

LoopbackServer::LoopbackServer(ServeConnection serve, LoopbackOptions options)
    : serve_(std::move(serve)), options_(options) {
  listener_ = listen_on_loopback(port_, options_.backlog);
  if (listener_ >= 0) acceptor_ = std::thread([this] { accept_connections(); });
}

LoopbackServer::~LoopbackServer() { stop(); }

// The order matters: once the acceptor is joined no new socket or worker can appear, so the
// shutdown and the swap reach them all. The workers are joined without the mutex, since each takes
// it to mark itself finished. A later call finds nothing left to do.
void LoopbackServer::stop() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  open_.shut_down_all();
  std::list<Worker> workers;
  {
    const std::lock_guard<std::mutex> lock(workers_mutex_);
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.thread.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

void LoopbackServer::accept_connections() {
  while (!stopping_) {
    join_finished_workers();
    if (!ready(listener_, POLLIN)) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Without it a head and a body written apart wait for delayed
    // acknowledgements.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ++connections_;
    open_.add(fd);
    // Held until the thread is stored: the worker cannot mark itself finished, and so cannot be
    // joined, before `thread` is set.
    const std::lock_guard<std::mutex> lock(workers_mutex_);
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([this, fd, &worker] { serve_socket(fd, worker); });
  }
}

void LoopbackServer::serve_socket(int fd, Worker& worker) {
  block_sigpipe_in_this_thread();
  ssl_st* tls = options_.tls != nullptr ? accept_tls(*options_.tls, fd, stopping_) : nullptr;
  if (options_.tls == nullptr || tls != nullptr) {
    LoopbackConnection connection(fd, tls, stopping_, open_);
    serve_(connection);
  } else {
    open_.close(fd);
  }
  const std::lock_guard<std::mutex> lock(workers_mutex_);
  worker.finished = true;
}

void LoopbackServer::join_finished_workers() {
  std::list<Worker> finished;
  {
    const std::lock_guard<std::mutex> lock(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // splice moves the node to the other list, so the next position is taken first; the Worker
      // itself stays at its address.
      const auto next = std::next(it);
      if (it->finished) finished.splice(finished.end(), workers_, it);
      it = next;
    }
  }
  for (Worker& worker : finished) worker.thread.join();
}

}  // namespace valmora::test_support
