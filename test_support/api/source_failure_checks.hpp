#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "api/undecodable_answers.hpp"
#include "api/with_url.hpp"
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
// invalid-response error, `message`, whatever went wrong in the body.
template <typename Kind, typename Fetch>
void expect_undecodable_answers_refused(StubHttpServer& server, Kind invalid_response,
                                        const std::string& message, const Fetch& fetch) {
  for (const NamedAnswer& c : undecodable_answers()) {
    SCOPED_TRACE(c.name);
    server.answer(c.answer);
    expect_failure(fetch(), invalid_response, message);
  }
}

// Checks that exactly one request reached `server` since it had seen
// `sent_before`, and that it asked for `target`.
inline void expect_one_more_request(const StubHttpServer& server, std::size_t sent_before,
                                    const std::string& target) {
  const std::vector<std::string> targets = server.targets();
  ASSERT_EQ(targets.size(), sent_before + 1);
  EXPECT_EQ(targets.back(), target);
}

}  // namespace valmora::test_support
