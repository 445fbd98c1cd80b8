// Bodies in a content coding that libcurl decodes are decoded whether or not
// the request asked for one, and the body limit holds for what they decode
// to; a coding libcurl does not know leaves the body as it came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coded_bodies.hpp"
#include "fault_test.hpp"
#include "server_process.hpp"
#include "servers/fault_server.hpp"

namespace valmora::rpc_server::testing {
namespace {

Reply coded_reply(const std::string& coding, const std::string& body) {
  return send_bytes(
      http_response("HTTP/1.1 200 OK", body,
                    "Content-Type: application/json\r\nContent-Encoding: " + coding + "\r\n"));
}

class ContentCodingTest : public FaultTest {};

TEST_F(ContentCodingTest, BodiesAreDecodedOrPassedOnAsTheyCame) {
  const std::string decoding_error = "Version response is invalid: error decoding response body";
  struct CodingCase {
    std::string coding;  // as the Content-Encoding header names it
    std::string body;
    bool decoded;  // or passed on as it came, which is no JSON
  };
  const std::vector<CodingCase> cases = {
      {"gzip", gzip_of_version_body(), true},
      {"x-gzip", gzip_of_version_body(), true},
      {"GZip", gzip_of_version_body(), true},
      {"deflate", deflate_of_version_body(), true},
      {"br", brotli_of_version_body(), true},
      {"zstd", zstd_of_version_body(), true},
      {"ZSTD", zstd_of_version_body(), true},
      {"identity", std::string(kVersionBody), true},
      {"gzip, identity", gzip_of_version_body(), true},
      {"compress", gzip_of_version_body(), false},
      {"gzip, compress", gzip_of_version_body(), false},
      {"gzip2", gzip_of_version_body(), false},
  };
  for (const CodingCase& c : cases) {
    SCOPED_TRACE(c.coding);
    FaultServer server;
    ASSERT_TRUE(server.ok());
    server.queue(coded_reply(c.coding, c.body));
    ServerSession session(direct_environment(server.base_uri()));
    ASSERT_TRUE(session.ok());
    const std::string url = server.base_uri() + "api/version";
    EXPECT_EQ(
        session.ask(kVersionRequest),
        c.decoded ? kVersionResultLine : error_line(decoding_error + " for url (" + url + ")"));
    EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
    EXPECT_EQ(server.requests(), 2U);
  }
}

// A small compressed body that decodes past the limit is a body error and
// nothing more: the server goes on, and a body that decodes to exactly the
// limit is whole.
TEST_F(ContentCodingTest, TheBodyLimitHoldsForTheDecodedBody) {
  constexpr std::size_t kLimit = 1 << 20;
  std::string at_limit(kVersionBody);
  at_limit.resize(kLimit, ' ');
  struct LimitCase {
    std::string name;
    std::string decoded;
    bool whole;
  };
  const std::vector<LimitCase> cases = {
      {"exactly the limit", at_limit, true},
      {"one byte more", at_limit + " ", false},
      {"64 times the limit", at_limit + std::string(63 * kLimit, ' '), false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string compressed = gzip_of(c.decoded);
    ASSERT_FALSE(compressed.empty());
    ASSERT_LT(compressed.size(), kLimit / 10);
    FaultServer server;
    ASSERT_TRUE(server.ok());
    server.queue(coded_reply("gzip", compressed));
    Launch::Environment environment = direct_environment(server.base_uri());
    environment["VALMORA_MAX_BODY_BYTES"] = std::to_string(kLimit);
    ServerSession session(environment);
    ASSERT_TRUE(session.ok());
    const std::string url = server.base_uri() + "api/version";
    EXPECT_EQ(session.ask(kVersionRequest),
              c.whole ? kVersionResultLine
                      : error_line("Version response is invalid: request or response body error "
                                   "for url (" +
                                   url + ")"));
    EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
    const Finished finished = session.finish();
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
  }
}

}  // namespace
}  // namespace valmora::rpc_server::testing
