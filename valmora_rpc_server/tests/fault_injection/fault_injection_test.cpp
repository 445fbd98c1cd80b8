// The built server against remotes that misbehave: every fault costs exactly
// one -32000 answer with the text for it, the server shows no secret, and
// the next request succeeds. The faults that need control of every byte come
// from a raw socket server; TLS faults from real certificates made by the
// openssl command; the proxy is a real tinyproxy.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coded_bodies.hpp"
#include "fault_test.hpp"
#include "peers/proxy_servers.hpp"
#include "pki/test_pki.hpp"
#include "server_process.hpp"
#include "servers/fault_server.hpp"
#include "servers/stub_http_server.hpp"

namespace valmora::rpc_server::testing {
namespace {

using test_support::StubHttpServer;
using test_support::test_pki;
using test_support::Tinyproxy;
using namespace std::chrono_literals;

constexpr const char* kVersionPath = "api/version";
const std::string kVendorRequest = request("2", "vendor.get");

std::string sending_error(const std::string& url) {
  return "Version source is unavailable: error sending request for url (" + url + ")";
}
std::string redirect_error(const std::string& url) {
  return "Version source is unavailable: error following redirect for url (" + url + ")";
}
std::string body_error(const std::string& url) {
  return "Version response is invalid: request or response body error for url (" + url + ")";
}
std::string decoding_error(const std::string& url) {
  return "Version response is invalid: error decoding response body for url (" + url + ")";
}

std::string chunked_head() { return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"; }

Reply reset_after(std::string bytes) {
  return [bytes = std::move(bytes)](FaultConnection& connection) {
    connection.send(bytes);
    connection.reset();
    return false;
  };
}

// Sends `bytes`, then says nothing until the client gives up.
Reply stall_after(std::string bytes) {
  return [bytes = std::move(bytes)](FaultConnection& connection) {
    connection.send(bytes);
    connection.wait_for_close(30s);
    return false;
  };
}

// A chunked body that never ends, until the client hangs up; `sent` counts
// its bytes.
Reply endless_body(const std::shared_ptr<std::atomic<std::size_t>>& sent) {
  return [sent](FaultConnection& connection) {
    if (!connection.send(chunked_head())) return false;
    const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    while (connection.send(chunk)) *sent += chunk.size();
    return false;
  };
}

Reply redirect_to(const std::string& location) {
  return send_bytes(http_response("HTTP/1.1 302 Found", "", "Location: " + location + "\r\n"));
}

// `total` bytes of header lines of a hundred bytes each, without the blank
// line that would end the head.
std::string many_headers(std::size_t total) {
  const std::string line = "X-Filler: " + std::string(88, 'f') + "\r\n";
  std::string out;
  out.reserve(total + line.size());
  while (out.size() < total) out += line;
  return out;
}

struct FaultCase {
  std::string name;
  std::vector<Reply> faults;  // for the requests of the first call, in order
  // The message of the first call, given the URL called.
  std::string (*message)(const std::string& url);
  Launch::Environment settings = {};
};

std::vector<FaultCase> fault_cases() {
  const std::string version_head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n";
  const Launch::Environment short_time_out = {{"VALMORA_TIMEOUT_MS", "1000"}};
  std::vector<Reply> redirect_loop(11, redirect_to("/api/version"));
  return {
      {"connection reset before the status line", {reset_after("")}, sending_error},
      {"connection reset after half a status line", {reset_after("HTTP/1.1 20")}, sending_error},
      {"connection reset in the middle of the body",
       {reset_after(version_head + R"({"build":"x-17",)")},
       body_error},
      {"truncated chunked body",
       {send_bytes(chunked_head() + "22\r\n" + std::string(kVersionBody).substr(0, 20), false)},
       body_error},
      {"chunk size that is no number",
       {send_bytes(chunked_head() + "zz\r\n" + std::string(kVersionBody) + "\r\n0\r\n\r\n", false)},
       body_error},
      {"Content-Length larger than the body",
       {send_bytes(version_head + std::string(kVersionBody), false)},
       body_error},
      {"stall before the headers", {stall_after("")}, sending_error, short_time_out},
      {"stall in the middle of the headers",
       {stall_after("HTTP/1.1 200 OK\r\nContent-Type: appl")},
       sending_error,
       short_time_out},
      {"stall in the body",
       {stall_after(version_head + R"({"build":)")},
       body_error,
       short_time_out},
      {"status line that is no status line",
       {send_bytes(http_response("HTTP/1.1 abc Fine", kVersionBody), false)},
       sending_error},
      {"answer without a status line (HTTP/0.9)",
       {send_bytes(std::string(kVersionBody), false)},
       sending_error},
      {"10 MB in one header",
       {send_bytes("HTTP/1.1 200 OK\r\nX-Large: " + std::string(10 << 20, 'a') + "\r\n", false)},
       sending_error},
      {"10 MB of headers in short lines",
       {send_bytes("HTTP/1.1 200 OK\r\n" + many_headers(10 << 20), false)},
       sending_error},
      {"body in a content coding that is not decoded",
       {send_bytes(
           http_response("HTTP/1.1 200 OK", gzip_of_version_body(),
                         "Content-Type: application/json\r\nContent-Encoding: compress\r\n"))},
       decoding_error},
      {"redirect loop", redirect_loop, redirect_error},
      {"redirect to a file URL", {redirect_to("file:///etc/passwd")}, redirect_error},
      {"redirect to a dict URL", {redirect_to("dict://127.0.0.1:1/x")}, redirect_error},
  };
}

class FaultInjectionTest : public FaultTest {};

TEST_F(FaultInjectionTest, EachFaultIsOneErrorAndTheNextRequestSucceeds) {
  for (FaultCase& c : fault_cases()) {
    SCOPED_TRACE(c.name);
    FaultServer server;
    ASSERT_TRUE(server.ok());
    for (Reply& fault : c.faults) server.queue(std::move(fault));
    Launch::Environment environment = direct_environment(server.base_uri());
    for (const auto& [name, value] : c.settings) environment[name] = value;
    ServerSession session(environment);
    ASSERT_TRUE(session.ok());
    const std::string url = server.base_uri() + kVersionPath;
    EXPECT_EQ(session.ask(kVersionRequest), error_line(c.message(url)));
    EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
    const Finished finished = session.finish();
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
  }
}

// An endless body stops at the limit: the server reads a little more than
// the limit (what the socket buffers hold), not all it is sent until the
// time-out.
TEST_F(FaultInjectionTest, AnEndlessBodyIsStoppedByTheBodyLimit) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  auto sent = std::make_shared<std::atomic<std::size_t>>(0);
  server.queue(endless_body(sent));
  Launch::Environment environment = direct_environment(server.base_uri());
  environment["VALMORA_MAX_BODY_BYTES"] = "1048576";
  ServerSession session(environment);
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.ask(kVersionRequest), error_line(body_error(server.base_uri() + kVersionPath)));
  EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
  EXPECT_LT(sent->load(), std::size_t{16} << 20);
}

// The head announces more than the limit: the request fails at once, without
// waiting for a body that never comes.
TEST_F(FaultInjectionTest, AContentLengthAboveTheBodyLimitFailsBeforeTheBody) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  // Whether the client hung up on the head alone, long before its time-out.
  auto closed = std::make_shared<std::promise<bool>>();
  std::future<bool> closed_without_body = closed->get_future();
  server.queue([closed](FaultConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n");
    closed->set_value(connection.wait_for_close(20s));
    return false;
  });
  Launch::Environment environment = direct_environment(server.base_uri());
  environment["VALMORA_MAX_BODY_BYTES"] = "1000";
  environment["VALMORA_TIMEOUT_MS"] = "60000";
  ServerSession session(environment);
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.ask(kVersionRequest), error_line(body_error(server.base_uri() + kVersionPath)));
  ASSERT_EQ(closed_without_body.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(closed_without_body.get());
  EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
}

// A body of exactly the limit is read; one byte more is not. Statuses whose
// body is never read, and redirects, are not affected.
TEST_F(FaultInjectionTest, TheBodyLimitCountsEveryByteAndOnlyBodiesThatAreRead) {
  const std::size_t limit = 1000;
  const std::string at_limit =
      std::string(kVersionBody) + std::string(limit - kVersionBody.size(), ' ');
  FaultServer server;
  ASSERT_TRUE(server.ok());
  const std::string url = server.base_uri() + kVersionPath;
  struct Step {
    std::string name;
    Reply reply;
    std::string answer;
  };
  std::vector<Step> steps = {
      {"a body of exactly the limit", send_bytes(http_response("HTTP/1.1 200 OK", at_limit)),
       kVersionResultLine},
      {"one byte more", send_bytes(http_response("HTTP/1.1 200 OK", at_limit + " ")),
       error_line(body_error(url))},
      {"one byte more, chunked",
       send_bytes(chunked_head() + "3e9\r\n" + at_limit + " \r\n0\r\n\r\n"),
       error_line(body_error(url))},
      {"exactly the limit, chunked in two",
       send_bytes(chunked_head() + "1f4\r\n" + at_limit.substr(0, 500) + "\r\n1f4\r\n" +
                  at_limit.substr(500) + "\r\n0\r\n\r\n"),
       kVersionResultLine},
      {"404 with a long body",
       send_bytes(http_response("HTTP/1.1 404 Not Found", std::string(5000, 'x'))),
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"Version not found"}})"},
      {"500 announcing a huge body",
       send_bytes("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 99999999999\r\n\r\n",
                  false),
       error_line("Version source is unavailable: HTTP status server error (500 Internal Server "
                  "Error) for url (" +
                  url + ")")},
  };
  for (Step& step : steps) server.queue(std::move(step.reply));
  // A followed redirect's body is dropped, whatever its size.
  server.queue(send_bytes(
      http_response("HTTP/1.1 302 Found", std::string(5000, 'r'), "Location: /api/version\r\n")));
  Launch::Environment environment = direct_environment(server.base_uri());
  environment["VALMORA_MAX_BODY_BYTES"] = std::to_string(limit);
  ServerSession session(environment);
  ASSERT_TRUE(session.ok());
  for (const Step& step : steps) {
    EXPECT_EQ(session.ask(kVersionRequest), step.answer) << step.name;
  }
  EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine) << "redirect";
}

TEST_F(FaultInjectionTest, ABodyLimitOfZeroMeansNoLimit) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  const std::string large = std::string(kVersionBody) + std::string(3 << 20, ' ');
  server.queue(send_bytes(http_response("HTTP/1.1 200 OK", large)));
  Launch::Environment environment = direct_environment(server.base_uri());
  environment["VALMORA_MAX_BODY_BYTES"] = "0";
  ServerSession session(environment);
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
}

// A kept-alive connection that the remote closes between two requests, at
// once or only when the next request arrives, is replaced by a new one.
TEST_F(FaultInjectionTest, KeptAliveConnectionsClosedByTheRemoteAreReplaced) {
  const Reply answer_then_close = [](FaultConnection& connection) {
    connection.send(http_response("HTTP/1.1 200 OK", kVersionBody));
    return false;
  };
  const Reply close_unanswered = [](FaultConnection&) { return false; };
  struct CloseCase {
    std::string name;
    std::vector<Reply> replies;
  };
  const std::vector<CloseCase> cases = {
      {"closed after the answer", {answer_then_close}},
      {"closed when the next request comes", {good_version_reply(), close_unanswered}},
  };
  for_each_case_over_faults(
      cases, [](const CloseCase&, const FaultServer& server, ServerSession& session) {
        EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
        // Let the close reach the client before it asks again.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
        EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
        EXPECT_EQ(server.connections(), 2U);
      });
}

// A certificate that is no good for this connection fails the call to that
// remote; a call to a good remote succeeds right after.
TEST_F(FaultInjectionTest, BadCertificatesFailTheirCallOnly) {
  ASSERT_TRUE(test_pki().ok);
  struct CertificateCase {
    std::string name;
    std::string cert;
    std::string key;
  };
  const std::vector<CertificateCase> cases = {
      {"expired certificate", test_pki().expired_cert, test_pki().expired_key},
      {"certificate for another host", test_pki().other_host_cert, test_pki().other_host_key},
      {"certificate from an unknown CA", test_pki().stranger_cert, test_pki().stranger_key},
  };
  StubHttpServer good(test_pki().server_cert, test_pki().server_key);
  ASSERT_TRUE(good.ok());
  good.answer({200, "[]"});
  for (const CertificateCase& c : cases) {
    SCOPED_TRACE(c.name);
    StubHttpServer bad(c.cert, c.key);
    ASSERT_TRUE(bad.ok());
    bad.answer({200, std::string(kVersionBody)});
    // The version from the bad remote, the vendors from the good one.
    Launch::Environment environment = direct_environment(bad.base_uri());
    environment["VALMORA_VENDOR_PATH"] = good.url("/api/vendor-branch");
    ServerSession session(environment);
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(session.ask(kVersionRequest), error_line(sending_error(bad.url("/api/version"))));
    EXPECT_EQ(session.ask(kVendorRequest), result("2", R"({"vendors":[]})"));
    EXPECT_EQ(session.ask(kVersionRequest), error_line(sending_error(bad.url("/api/version"))));
    EXPECT_TRUE(bad.targets().empty());
  }
}

// The proxy stops between two requests: the request without it fails, and
// once it is back on its port, requests go through again. The password of
// the proxy never shows.
TEST_F(FaultInjectionTest, AProxyGoneAwayFailsOneRequestAndServesAgainOnceBack) {
  FaultServer server;
  ASSERT_TRUE(server.ok());
  auto proxy = std::make_unique<Tinyproxy>();
  ASSERT_TRUE(proxy->ok());
  const std::uint16_t port = proxy->port();
  Launch::Environment environment = direct_environment(server.base_uri());
  environment["HTTPS_PROXY"] = "http://user:s3cret@127.0.0.1:" + std::to_string(port);
  ServerSession session(environment);
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
  proxy.reset();
  const std::string failed = session.ask(kVersionRequest);
  EXPECT_EQ(failed, error_line(sending_error(server.base_uri() + kVersionPath)));
  proxy = std::make_unique<Tinyproxy>(port);
  ASSERT_TRUE(proxy->ok());
  EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine);
  const Finished finished = session.finish();
  EXPECT_EQ(finished.err, "");
  EXPECT_EQ(failed.find("s3cret"), std::string::npos);
  EXPECT_EQ(server.requests(), 2U);
}

}  // namespace
}  // namespace valmora::rpc_server::testing
