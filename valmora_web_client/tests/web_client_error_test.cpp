#include "valmora/web_client/web_client_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "secret_redaction.hpp"

namespace valmora::web_client {
namespace {

using Kind = WebClientError::Kind;

TEST(WebClientErrorTest, MessageIsTheFixedPrefixFollowedByTheTextUnchanged) {
  struct Case {
    Kind kind;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Kind::InvalidBaseUri, "api/v1", "Invalid base URI: api/v1"},
      {Kind::InvalidBaseUri, "", "Invalid base URI: "},
      {Kind::InvalidHeaderName, "bad name", "Invalid header name: bad name"},
      {Kind::InvalidHeaderValue, "a\r\nb", "Invalid header value: a\r\nb"},
      {Kind::InvalidProxy, "", "Invalid proxy: "},
      {Kind::InvalidProxy, "http://proxy:99999", "Invalid proxy: http://proxy:99999"},
      {Kind::ClientBuild, "builder error", "Unable to build web client: builder error"},
      {Kind::InvalidPath, " spaced /path?q=1#f", "Invalid path for base URI:  spaced /path?q=1#f"},
      {Kind::InvalidPath, "http://[::1", "Invalid path for base URI: http://[::1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((WebClientError{c.kind, c.text}.message()), c.message) << c.text;
  }
}

TEST(WebClientErrorTest, MessageHidesAPasswordInTheRefusedText) {
  EXPECT_EQ((WebClientError{Kind::InvalidProxy, "http://user:secret@proxy:99999"}.message()),
            "Invalid proxy: http://user:***@proxy:99999");
  EXPECT_EQ((WebClientError{Kind::InvalidBaseUri, "https://user:secret@exa mple.com/"}.message()),
            "Invalid base URI: https://user:***@exa mple.com/");
  EXPECT_EQ((WebClientError{Kind::InvalidPath, "http://u:pw@[bad/x"}.message()),
            "Invalid path for base URI: http://u:***@[bad/x");
}

TEST(RedactPasswordTest, ReplacesOnlyThePasswordOfTheCredentials) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"http://user:secret@host", "http://user:***@host"},
      {"socks5h://u:p@h:1080/x?y#z", "socks5h://u:***@h:1080/x?y#z"},
      {"HTTP://User:Secret@Host:99999", "HTTP://User:***@Host:99999"},
      {"http://:secret@host", "http://:***@host"},
      {"http://user:se:cr@et@host", "http://user:***@host"},  // the last "@" ends them
      {"http:user:secret@host", "http:***@host"},             // no slashes: all but the scheme
      {"http:/user:secret@host", "http:***@host"},
      {"http:\\\\user:secret@host", "http:\\\\user:***@host"},
      {"user:secret@proxy:3128", "user:***@proxy:3128"},  // the host:port form of a proxy
      {"foo bar://u:secret@h", "foo bar://u:***@h"},
      // Nothing to hide.
      {"http://user@host", "http://user@host"},
      {"http://user:@host", "http://user:@host"},
      {"http://host/path@x:y", "http://host/path@x:y"},
      {"http://host:80/a?b=c:d", "http://host:80/a?b=c:d"},
      {"api/version", "api/version"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_password(c.text), c.shown) << c.text;
  }
}

// A password may hold any character; none of it may show, wherever it sits.
TEST(RedactPasswordTest, HidesEveryCharacterThatAPasswordMayHold) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"http://user:pa#ss@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
      {"http://user:pa/ss@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
      {"http://user:pa?ss@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
      {"http://user:pa\\ss@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
      {"http://user:ab/cd:ef@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
      {"http://user:a@b@c@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
      {"http://user:%40%2F@h/", "http://user:***@h/"},
      {"http://user:p w\t\x01@h/", "http://user:***@h/"},
      {"user:pa/ss@127.0.0.1:3128", "user:***@127.0.0.1:3128"},
      {"user:pa#ss@127.0.0.1:3128", "user:***@127.0.0.1:3128"},
      {"user:://x@127.0.0.1:3128", "user:***@127.0.0.1:3128"},
      {"socks5://u:s?#/\\@h:1080", "socks5://u:***@h:1080"},
      {"x-scheme+v1.0://u:p/q@h", "x-scheme+v1.0://u:***@h"},
      {"mailto:a:b@c", "mailto:***@c"},
      // Special characters in the user name: the user stays up to its first ":".
      {"http://us#er:pw@h/", "http://us#er:***@h/"},
      {"http://us/er:pw@h/", "http://us/er:***@h/"},
      {"http://us@er:pw@h/", "http://us@er:***@h/"},
      {"http://us:er:pw@h/", "http://us:***@h/"},
  };
  for (const Case& c : cases) {
    const std::string shown = redact_password(c.text);
    EXPECT_EQ(shown, c.shown) << c.text;
  }
}

}  // namespace
}  // namespace valmora::web_client
