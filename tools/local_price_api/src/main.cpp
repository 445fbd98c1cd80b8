// The local price API: a stand-in for the retail price service's REST API
// to develop and try valmora_rpc_server against (see --help).
#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "command_line.hpp"
#include "report_date.hpp"
#include "routes.hpp"
#include "throwaway_tls.hpp"

namespace {

namespace api = valmora::local_price_api;
namespace fs = std::filesystem;

// Requests one connection may carry before it is closed, as many as a
// production web server allows (the library's default is 5).
constexpr std::size_t kRequestsPerConnection = 1000;

// How long a stop waits for the answers under way. The library ends a
// kept-alive connection's worker only once the connection has been idle for
// its keep-alive time-out (5 s), so past this the process ends with such
// connections still open, as their clients would see on any server's exit.
constexpr std::chrono::milliseconds kStopGrace{300};

// Writes the whole file under a temporary name first and renames it, so a
// client that waits for the file never reads half of it.
bool write_file(const fs::path& path, const std::string& text) {
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(partial, path, error);
  return !error;
}

// A folder of our own under the temporary directory, for the CA file when
// none was named.
std::optional<fs::path> make_private_folder() {
  std::error_code error;
  std::string pattern =
      (fs::temp_directory_path(error) / "valmora_local_price_api.XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return fs::path(pattern);
}

void remove_private_folder(const std::optional<fs::path>& folder) {
  if (!folder) return;
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
}

int fail(const std::string& message) {
  std::cerr << "valmora_local_price_api: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<api::Options> parsed =
      api::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!parsed) return fail(error);
  const api::Options& options = *parsed;
  if (options.help) {
    std::cout << api::help_text();
    return 0;
  }

  // A client that goes away mid-answer must not end the process; SIGINT and
  // SIGTERM are taken by a thread of their own (blocked here, before any
  // other thread starts, so every thread inherits the mask).
  (void)std::signal(SIGPIPE, SIG_IGN);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  const std::string report_date = options.date.value_or(api::today_utc());

  std::unique_ptr<httplib::Server> server;
  std::optional<fs::path> private_folder;
  if (options.https) {
    const api::ThrowawayTls tls = api::make_throwaway_tls(error);
    if (!tls.ca_certificate) return fail(error);
    fs::path ca_file;
    if (options.ca_file) {
      ca_file = *options.ca_file;
    } else {
      private_folder = make_private_folder();
      if (!private_folder) return fail("cannot make a temporary folder for the CA file");
      ca_file = *private_folder / "ca.pem";
    }
    if (!write_file(ca_file, api::to_pem(tls.ca_certificate.get()))) {
      return fail("cannot write the CA file " + ca_file.string());
    }
    // The server takes its own references to the certificate and the key.
    server =
        std::make_unique<httplib::SSLServer>(tls.server_certificate.get(), tls.server_key.get());
    std::cout << "ca file " << ca_file.string() << "\n";
  } else {
    server = std::make_unique<httplib::Server>();
  }
  if (!server->is_valid()) return fail("cannot set up the server");

  api::add_routes(*server, options.misbehaviour, report_date);
  // Only SO_REUSEADDR: the library's default adds SO_REUSEPORT, with which a
  // second instance would silently share a busy port instead of failing.
  server->set_socket_options([](int socket) {
    const int yes = 1;
    (void)setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // The head and the body of an answer leave in two writes; with Nagle's
  // algorithm the body of every answer after a connection's first waited for
  // the client's delayed acknowledgement (some 40 ms). Accepted connections
  // take the option from the listening socket.
  server->set_tcp_nodelay(true);
  server->set_keep_alive_max_count(kRequestsPerConnection);

  const int port = options.port == 0
                       ? server->bind_to_any_port("127.0.0.1")
                       : (server->bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(options.port));

  std::atomic<bool> listening_ended = false;
  std::thread stopper([&server, &stop_signals, &listening_ended, &private_folder] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // A stop asked for before the accept loop runs would be lost: wait until
    // it runs (or has ended).
    while (!server->is_running() && !listening_ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server->stop();
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    while (!listening_ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!listening_ended) {
      // Workers still hold idle kept-alive connections: end without them.
      remove_private_folder(private_folder);
      std::cout.flush();
      std::_Exit(0);
    }
  });

  std::cout << "listening on " << port << std::endl;
  const bool served = server->listen_after_bind();
  listening_ended = true;
  if (!served) {
    // Listening ended without a signal: wake the waiting thread ourselves.
    (void)kill(getpid(), SIGTERM);
  }
  stopper.join();
  remove_private_folder(private_folder);
  return served ? 0 : 1;
}
