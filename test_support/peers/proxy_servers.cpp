#include "peers/proxy_servers.hpp"

#include <fstream>
#include <vector>
#include "servers/loopback_server.hpp"

namespace valmora::test_support {

Tinyproxy::Tinyproxy(std::uint16_t port) : port_(port != 0 ? port : free_port()) {
  const std::string config = dir_.file("tinyproxy.conf");
  // The unnamed stream is destroyed at the end of this statement, which writes the file out before
  // tinyproxy reads it.
  std::ofstream(config) << "Port " << port_ << "\n"
                        << "Listen 127.0.0.1\n"
                        << "Bind " << kProxiedFrom << "\n"
                        << "Timeout 30\n"
                        << "MaxClients 20\n"
                        << "Allow 127.0.0.1\n";
  process_ = ChildProcess({"tinyproxy", "-d", "-c", config});
  ok_ = wait_for_port(port_);
}

Microsocks::Microsocks(const std::string& user, const std::string& password) : port_(free_port()) {
  std::vector<std::string> argv = {"microsocks",          "-i", "127.0.0.1", "-p",
                                   std::to_string(port_), "-b", kProxiedFrom};
  // Without a user name the password is ignored.
  if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
  process_ = ChildProcess(argv);
  ok_ = wait_for_port(port_);
}

}  // namespace valmora::test_support
