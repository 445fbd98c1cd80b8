// A GET started beside others: how far it has come (sent, body bytes, the
// length of a body that is not content-coded), and a cancelled one stopped
// on the wire, its outcome never handed on, while the client goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "api/test_web_client.hpp"
#include "bodies/gzip_body.hpp"
#include "pki/test_ca_trusted_test.hpp"
#include "servers/holding_server.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::web_client {
namespace {

using test_support::Hold;
using test_support::HoldingProtocol;
using test_support::HoldingServer;

// Each drive waits about a second at most: far more drives than anything
// here needs, so that the bound only ends a wait that would hang.
constexpr std::size_t kMostDrives = 120;
constexpr std::chrono::seconds kPatience{60};

url::Url parse(const std::string& text) { return *url::Url::parse(text); }

// Drives `web` until `reached()` holds; false when it did not within
// kMostDrives drives.
template <class Condition>
bool drive_until(const WebClient& web, Condition reached) {
  for (std::size_t drive = 0; drive < kMostDrives && !reached(); ++drive) web.drive(-1);
  return reached();
}

struct Remote {
  const char* name;
  HoldingProtocol protocol;
};

void PrintTo(const Remote& remote, std::ostream* out) { *out << remote.name; }

class CancelledGetTest : public test_support::TestCaTrustedTest,
                         public ::testing::WithParamInterface<Remote> {};

TEST_P(CancelledGetTest, EndsOnTheWireAndHandsNothingOn) {
  HoldingServer remote(GetParam().protocol);
  ASSERT_TRUE(remote.ok());
  remote.answer_at("/held", R"({"held":true})", Hold::until_let_go());
  remote.answer_at("/quick", R"({"quick":true})", Hold::none());
  const WebClient web = test_support::make_web_client(remote.base_uri());

  bool handed_on = false;
  const GetId held =
      web.start_get(parse(remote.url("/held")), [&](GetOutcome&&) { handed_on = true; });
  ASSERT_NE(held, kNoGet);
  ASSERT_TRUE(drive_until(web, [&] {
    const std::optional<GetProgress> progress = web.get_progress(held);
    return progress && progress->sent && remote.most_held_at_once() == 1;
  }));
  web.cancel_get(held);
  EXPECT_FALSE(web.get_progress(held));
  // The remote saw the GET end before it answered.
  EXPECT_TRUE(remote.wait_for_abandoned(1, kPatience));

  const GetOutcome quick = web.get(parse(remote.url("/quick")));
  ASSERT_TRUE(quick) << quick.error().message();
  EXPECT_EQ(quick->body, R"({"quick":true})");
  // The cancelled GET's connection, which nothing else used, was closed.
  EXPECT_EQ(remote.connections(), 2U);
  // Cancelling a GET that has ended does nothing.
  web.cancel_get(held);
  EXPECT_FALSE(handed_on);
}

INSTANTIATE_TEST_SUITE_P(Remotes, CancelledGetTest,
                         ::testing::Values(Remote{"PlainHttp1", HoldingProtocol::Http1},
                                           Remote{"HttpsHttp1", HoldingProtocol::Https1ByAlpn},
                                           Remote{"HttpsHttp2", HoldingProtocol::Https2}),
                         [](const ::testing::TestParamInfo<Remote>& remote) {
                           return remote.param.name;
                         });

class SharedStreamsTest : public test_support::TestCaTrustedTest {};

// Two GETs share one HTTP/2 connection: the cancelled one's stream is reset
// and the connection stays for the other. libcurl sends the reset with the
// connection's next frames, here those of a third GET, which the remote
// reads before it answers.
TEST_F(SharedStreamsTest, ACancelledStreamLeavesItsConnectionToTheOthers) {
  HoldingServer remote(HoldingProtocol::Https2);
  ASSERT_TRUE(remote.ok());
  remote.answer_at("/held", R"({"held":true})", Hold::until_let_go());
  remote.answer_at("/quick", R"({"quick":true})", Hold::none());
  const WebClient web = test_support::make_web_client(remote.base_uri());
  bool cancelled_handed_on = false;
  std::optional<GetOutcome> kept;
  const GetId cancelled =
      web.start_get(parse(remote.url("/held")), [&](GetOutcome&&) { cancelled_handed_on = true; });
  (void)web.start_get(parse(remote.url("/held")),
                      [&](GetOutcome&& outcome) { kept = std::move(outcome); });
  ASSERT_TRUE(drive_until(web, [&] { return remote.most_held_at_once() == 2; }));
  web.cancel_get(cancelled);
  const GetOutcome quick = web.get(parse(remote.url("/quick")));
  ASSERT_TRUE(quick) << quick.error().message();
  EXPECT_EQ(remote.abandoned(), 1U);

  remote.let_go();
  ASSERT_TRUE(drive_until(web, [&] { return kept.has_value(); }));
  ASSERT_TRUE(*kept) << kept->error().message();
  EXPECT_EQ((*kept)->body, R"({"held":true})");
  EXPECT_EQ(remote.connections(), 1U);
  EXPECT_EQ(remote.abandoned(), 1U);
  EXPECT_FALSE(cancelled_handed_on);
}

// Letters that compress poorly, so that half of the coded body decodes to
// many bytes.
std::string scattered_letters(std::size_t size) {
  std::string text;
  unsigned state = 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245U + 12345U;
    text.push_back(static_cast<char>('a' + (state >> 16U) % 26U));
  }
  return text;
}

TEST(GetProgressTest, CountsTheBodyAndKnowsTheLengthOfAnUncodedOneOnly) {
  struct Case {
    const char* name;
    std::string decoded;  // the body as the client reads it
    bool gzip;
  };
  const std::string text = R"({"text":")" + scattered_letters(std::size_t{64} << 10) + R"("})";
  const std::vector<Case> cases = {{"uncoded", text, false}, {"gzip", text, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldingServer remote(HoldingProtocol::Http1);
    ASSERT_TRUE(remote.ok());
    const std::string sent = c.gzip ? test_support::gzip_compress(c.decoded) : c.decoded;
    remote.answer_at("/body", sent, Hold::in_pieces(2), c.gzip ? "Content-Encoding: gzip\r\n" : "");
    const WebClient web = test_support::make_web_client(remote.base_uri());
    std::optional<GetOutcome> outcome;
    const GetId get = web.start_get(parse(remote.url("/body")),
                                    [&](GetOutcome&& ended) { outcome = std::move(ended); });

    // Half the body has come; the rest waits for the test.
    ASSERT_TRUE(drive_until(web, [&] {
      const std::optional<GetProgress> progress = web.get_progress(get);
      return progress && progress->body_bytes > 0;
    }));
    const std::optional<GetProgress> halfway = web.get_progress(get);
    ASSERT_TRUE(halfway);
    EXPECT_TRUE(halfway->sent);
    EXPECT_LT(halfway->body_bytes, c.decoded.size());
    EXPECT_EQ(halfway->body_length,
              c.gzip ? std::nullopt : std::optional<std::uint64_t>(c.decoded.size()));

    remote.let_go();
    ASSERT_TRUE(drive_until(web, [&] { return outcome.has_value(); }));
    EXPECT_FALSE(web.get_progress(get));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->body, c.decoded);
  }
}

}  // namespace
}  // namespace valmora::web_client
