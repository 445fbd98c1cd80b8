#pragma once

#include <gtest/gtest.h>

#include "environment/scoped_env.hpp"
#include "pki/test_pki.hpp"

namespace valmora::test_support {

// A fixture whose tests run with no proxy set and the throw-away CA as the
// only trusted one, so that HTTPS reaches the test servers and nothing a
// proxy variable of the machine points at.
class TestCaTrustedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_pki().ok);
    env_.without_proxies().set("SSL_CERT_FILE", test_pki().ca_file).unset("SSL_CERT_DIR");
  }

  ScopedEnv env_;
};

}  // namespace valmora::test_support
