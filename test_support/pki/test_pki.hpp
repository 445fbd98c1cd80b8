#pragma once

#include <string>

namespace valmora::test_support {

// Throw-away certificates made with the openssl command at test time.
struct TestPki {
  bool ok = false;
  std::string ca_file;      // the test CA, to trust through SSL_CERT_FILE
  std::string server_cert;  // for 127.0.0.1 and localhost, from the test CA
  std::string server_key;
  std::string other_host_cert;  // for elsewhere.invalid only, from the test CA
  std::string other_host_key;
  std::string stranger_cert;  // for 127.0.0.1, from a CA nobody trusts
  std::string stranger_key;
  std::string expired_cert;  // for 127.0.0.1 and localhost, from the test CA, expired a day ago
  std::string expired_key;
};

// Made once per test program, in a temporary directory removed at exit.
const TestPki& test_pki();

}  // namespace valmora::test_support
