/*
 * Makes the tests' certificates by running the openssl command: two separate CAs, then leaves that
 * are good, made out to another host, signed by the second CA, or expired. The first call of
 * `test_pki` does the work and later calls share its result. Keys and certificates lie in a
 * temporary directory that is kept until the process exits.
 */
#include "pki/test_pki.hpp"

#include <fstream>
#include <memory>

#include "environment/temp_dir.hpp"
#include "processes/child_process.hpp"

namespace valmora::test_support {

namespace {

// Self-signed, with an unencrypted key so that nothing asks for a passphrase. `name` becomes the
// file names by which `make_leaf` finds the key and certificate.
bool make_ca(const TempDir& dir, const std::string& name, const std::string& subject) {
  return run_command({"openssl",
                      "req",
                      "-x509",
                      "-new",
                      "-newkey",
                      "ec",
                      "-pkeyopt",
                      "ec_paramgen_curve:prime256v1",
                      "-nodes",
                      "-keyout",
                      dir.file(name + ".key"),
                      "-out",
                      dir.file(name + ".pem"),
                      "-days",
                      "2",
                      "-subj",
                      subject,
                      "-addext",
                      "basicConstraints=critical,CA:TRUE",
                      "-addext",
                      "keyUsage=critical,keyCertSign,cRLSign"}) == 0;
}

// A leaf valid for `days` days from now; -1 makes one that expired a day ago.
bool make_leaf(const TempDir& dir, const std::string& name, const std::string& ca,
               const std::string& alt_names, int days = 2) {
  const std::string extensions = dir.file(name + ".ext");
  {
    // The inner block closes the stream, so the extensions are on disk before openssl reads them.
    std::ofstream out(extensions);
    out << "subjectAltName=" << alt_names << "\n"
        << "basicConstraints=CA:FALSE\n"
        << "keyUsage=critical,digitalSignature\n"
        << "extendedKeyUsage=serverAuth\n";
  }
  // Gives each leaf its own serial number, 1001 to 1004 in the order `make_pki` asks for them.
  static int serial = 1000;
  ++serial;
  // The first command makes the key and a signing request, the second signs it with the CA's key;
  // a failed request skips the signing.
  return run_command({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir.file(name + ".key"),
                      "-out", dir.file(name + ".csr"), "-subj", "/CN=" + name}) == 0 &&
         run_command({"openssl", "x509", "-req", "-in", dir.file(name + ".csr"), "-CA",
                      dir.file(ca + ".pem"), "-CAkey", dir.file(ca + ".key"), "-set_serial",
                      std::to_string(serial), "-out", dir.file(name + ".pem"), "-days",
                      std::to_string(days), "-extfile", extensions}) == 0;
}

TestPki make_pki(const TempDir& dir) {
  TestPki pki;
  // The CAs come before the leaves they sign, and the chain stops at the first failure.
  pki.ok = !dir.path().empty() && make_ca(dir, "ca", "/CN=Valmora Test CA") &&
           make_ca(dir, "stranger-ca", "/CN=Untrusted Test CA") &&
           make_leaf(dir, "server", "ca", "DNS:localhost,IP:127.0.0.1") &&
           make_leaf(dir, "other-host", "ca", "DNS:elsewhere.invalid") &&
           make_leaf(dir, "stranger", "stranger-ca", "DNS:localhost,IP:127.0.0.1") &&
           make_leaf(dir, "expired", "ca", "DNS:localhost,IP:127.0.0.1", -1);
  // The paths are filled in even after a failure, so they can be relied on only when `ok` is true.
  pki.ca_file = dir.file("ca.pem");
  pki.server_cert = dir.file("server.pem");
  pki.server_key = dir.file("server.key");
  pki.other_host_cert = dir.file("other-host.pem");
  pki.other_host_key = dir.file("other-host.key");
  pki.stranger_cert = dir.file("stranger.pem");
  pki.stranger_key = dir.file("stranger.key");
  pki.expired_cert = dir.file("expired.pem");
  pki.expired_key = dir.file("expired.key");
  return pki;
}

}  // namespace

const TestPki& test_pki() {
  // Must come before `pki`, whose files are written into it.
  static const TempDir dir;
  static const TestPki pki = make_pki(dir);
  return pki;
}

}  // namespace valmora::test_support
