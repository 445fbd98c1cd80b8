/*
 * Runs an nginx for a test: the constructor picks a free port, writes a configuration into the
 * temporary directory, launches the process and waits for the port. If the directory, the PKI or
 * the configuration fails, it returns early and `ok_` stays false, so check `ok()` before using
 * the URL.
 */
#include "peers/nginx_server.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "pki/test_pki.hpp"
#include "servers/loopback_server.hpp"

namespace valmora::test_support {

NginxServer::NginxServer(const std::string& http_directives, const std::string& locations, bool tls)
    : port_(free_port()), tls_(tls) {
  if (directory_.path().empty() || !test_pki().ok) return;
  const std::string dir = directory_.path().string();
  const std::string config_file = directory_.file("nginx.conf");
  std::ofstream config(config_file);
  // Temporary files and logs stay in the directory, so no root-owned path is
  // needed; the answers come from `return`, so workers read no files.
  config << "worker_processes 1;\n"
         << "pid " << dir << "/nginx.pid;\n"
         << "error_log " << dir << "/error.log info;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  access_log off;\n"
         << "  client_body_temp_path " << dir << "/client_body;\n"
         << "  proxy_temp_path " << dir << "/proxy;\n"
         << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
         << "  uwsgi_temp_path " << dir << "/uwsgi;\n"
         << "  scgi_temp_path " << dir << "/scgi;\n"
         << "  " << http_directives << "\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << port_ << (tls ? " ssl;\n" : ";\n");
  if (tls) {
    config << "    ssl_certificate " << test_pki().server_cert << ";\n"
           << "    ssl_certificate_key " << test_pki().server_key << ";\n";
  }
  config << "    " << locations << "\n"
         << "  }\n"
         << "}\n";
  // Closing flushes the stream, so the test below also catches a write that failed late, such as
  // on a full disk.
  config.close();
  if (!config) return;
  // `daemon off` keeps nginx in the foreground, so the child started here is the server itself;
  // `-e` names the error log for messages from before the configuration is read.
  process_ = ChildProcess(
      {"nginx", "-p", dir, "-e", dir + "/error.log", "-c", config_file, "-g", "daemon off;"},
      directory_.file("output.log"));
  ok_ = wait_for_port(port_);
}

std::string NginxServer::url(const std::string& path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

// A log that cannot be opened gives an empty string.
std::string NginxServer::error_log() const {
  std::ifstream log(directory_.file("error.log"));
  return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

}  // namespace valmora::test_support
