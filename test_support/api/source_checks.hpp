#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "api/test_web_client.hpp"
#include "api/undecodable_answers.hpp"
#include "api/with_url.hpp"
#include "servers/refused_port.hpp"
#include "servers/stub_http_server.hpp"

namespace valmora::test_support {

// Checks that `result` failed with an error of `kind` whose text is exactly
// `message`, the text the server passes on to its caller.
template <typename Outcome, typename Kind>
void expect_failure(const Outcome& result, Kind kind, const std::string& message) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, kind);
  EXPECT_EQ(result.error().message(), message);
}

// An answer of the stub remote and the error a source must make of it.
template <typename Kind>
struct FailureCase {
  const char* name;
  StubAnswer answer;
  Kind kind;
  std::string message;  // "{url}" stands for the URL of the request
};

// Sets each case's answer in turn and checks the error that `fetch` (one
// request through the source under test, to `url`) returns for it.
template <typename Kind, typename Fetch>
void expect_failures(StubHttpServer& server, const std::vector<FailureCase<Kind>>& cases,
                     const std::string& url, const Fetch& fetch) {
  for (const FailureCase<Kind>& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer(c.answer);
    expect_failure(fetch(), c.kind, with_url(c.message, url));
  }
}

// Every answer no endpoint can decode must come out as the same
// invalid-response error, `message` ("{url}" there stands for `url`),
// whatever went wrong in the body.
template <typename Kind, typename Fetch>
void expect_undecodable_answers_refused(StubHttpServer& server, Kind invalid_response,
                                        const std::string& message, const std::string& url,
                                        const Fetch& fetch) {
  const std::string expected = with_url(message, url);
  for (const NamedAnswer& c : undecodable_answers()) {
    SCOPED_TRACE(c.name);
    server.answer(c.answer);
    expect_failure(fetch(), invalid_response, expected);
  }
}

// What a source must say when it never reaches its remote.
struct UnreachableCase {
  std::string opaque_base_uri;  // one no path can be resolved against
  std::string unresolved;       // the message for that
  std::string unsent;           // the message when the remote refuses, "{url}" its base URI
};

// Asks a `Source` at `path` below a base URI that cannot take a path, and
// one whose remote refuses the connection; both must fail as `unavailable`,
// before and after sending. `fetch` asks the source it is given once.
template <typename Source, typename Kind, typename Fetch>
void expect_unreachable_is_unavailable(const std::string& path, Kind unavailable,
                                       const UnreachableCase& expected, const Fetch& fetch) {
  const RefusedPort refused;
  ASSERT_TRUE(refused.ok());
  const Source opaque(make_web_client(expected.opaque_base_uri), path);
  const Source closed(make_web_client(refused.base_uri()), path);
  expect_failure(fetch(opaque), unavailable, expected.unresolved);
  expect_failure(fetch(closed), unavailable, with_url(expected.unsent, refused.base_uri()));
}

// A request a source must make and the value it must give for the answer.
template <typename Value>
struct SuccessCase {
  const char* name;
  std::string path;  // below the base URI, as the source is given it
  StubAnswer answer;
  Value value;
  std::string target;  // what the stub must see asked
};

// Sets each case's answer in turn and checks that `fetch`, given the case's
// path, sends one request for its target and gives its value.
template <typename Value, typename Fetch>
void expect_successes(StubHttpServer& server, const std::vector<SuccessCase<Value>>& cases,
                      const Fetch& fetch);

// Checks that exactly one request reached `server` since it had seen
// `sent_before`, and that it asked for `target`.
inline void expect_one_more_request(const StubHttpServer& server, std::size_t sent_before,
                                    const std::string& target) {
  const std::vector<std::string> targets = server.targets();
  ASSERT_EQ(targets.size(), sent_before + 1);
  EXPECT_EQ(targets.back(), target);
}

template <typename Value, typename Fetch>
void expect_successes(StubHttpServer& server, const std::vector<SuccessCase<Value>>& cases,
                      const Fetch& fetch) {
  for (const SuccessCase<Value>& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer(c.answer);
    const std::size_t sent_before = server.targets().size();
    const auto result = fetch(c.path);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result.value(), c.value);
    expect_one_more_request(server, sent_before, c.target);
  }
}

}  // namespace valmora::test_support
