#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/test_web_client.hpp"
#include "servers/stub_http_server.hpp"

namespace valmora::test_support {

// A fixture for the tests of an HTTP source: each test gets its own stub
// remote, so the answers one test sets never reach another, and sources of
// type `Source` that ask it at the endpoint's `usual_path` or at another.
template <typename Source, const char* usual_path>
class StubbedSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()); }

  Source source() const { return source(usual_path); }
  Source source(std::string path) const {
    return Source(make_web_client(server_.base_uri()), std::move(path));
  }

  StubHttpServer server_;
};

}  // namespace valmora::test_support
