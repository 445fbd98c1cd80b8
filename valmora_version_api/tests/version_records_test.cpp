/*
 * Tests the version record away from the network: decoding a response body into it, showing it as
 * text and writing it back as JSON. Decoding is checked against a table of bodies, and writing
 * against the generic JSON writer as a reference.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/version_api/adapters/http/version_response.hpp"
#include "valmora/version_api/domain/version.hpp"

namespace valmora::version_api {
namespace {

struct DecodeCase {
  std::string body;
  std::optional<std::string> version;  // nullopt: the body is invalid
};

TEST(VersionResponseDecode, BodiesAndOutcomes) {
  // A body is valid as an object with exactly one string member named "version", or as an array of
  // exactly one string. Other members may repeat, but they must still be well-formed: 1e400 is
  // refused even in a member that is not used. The million nested brackets would exhaust the stack
  // of a decoder that recursed once per level.
  const std::vector<DecodeCase> cases = {
      {R"({"version":"1.4.2"})", "1.4.2"},
      {R"( {"build":{"sha":"abc","n":[1,2]},"version":"v2","x":null} )", "v2"},
      {R"({"x":1,"x":2,"version":""})", ""},
      {R"({"version":"a\"b\u00e9\ud83d\ude00"})", "a\"b\xc3\xa9\xf0\x9f\x98\x80"},
      {R"(["2024.05"])", "2024.05"},
      {R"([""])", ""},
      {R"({})", std::nullopt},
      {R"({"Version":"1"})", std::nullopt},
      {R"({"version":null})", std::nullopt},
      {R"({"version":1})", std::nullopt},
      {R"({"version":["1"]})", std::nullopt},
      {R"({"version":"1","version":"1"})", std::nullopt},
      {R"([])", std::nullopt},
      {R"(["1","2"])", std::nullopt},
      {R"([1])", std::nullopt},
      {R"([null])", std::nullopt},
      {R"("1.4.2")", std::nullopt},
      {R"(1)", std::nullopt},
      {R"(null)", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {R"({"version":"1"} {})", std::nullopt},
      {R"({"version":"1"}x)", std::nullopt},
      {R"({"version":"1")", std::nullopt},
      {"{\"version\":\"\xff\"}", std::nullopt},
      {R"({"version":"\ud800"})", std::nullopt},
      {R"({"version":"1","n":1e400})", std::nullopt},
      {"{\"version\":\"1\",\"deep\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') +
           "}",
       "1"},
      {"{\"version\":\"1\",\"deep\":" + std::string(1'000'000, '[') + "}", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_version_response(c.body);
    // The nested bodies run to over a million bytes, so a failure message shows only the first 60.
    const std::string shown = c.body.substr(0, 60);
    // Must be an ASSERT: the code below dereferences the expected version whenever decoding
    // succeeded, which is valid only if both sides agree.
    ASSERT_EQ(decoded.has_value(), c.version.has_value())
        << shown << (decoded ? std::string() : ": " + decoded.error().message);
    if (decoded) {
      EXPECT_EQ(decoded->value, *c.version) << shown;
    }
  }
}

TEST(Version, DisplayFormIsTheTextAlone) {
  // Forty characters exceed the inline buffer of the common standard libraries, so the text lives
  // on the heap and a move keeps its address. A short string would be copied between inline
  // buffers and the pointer check would fail.
  std::string text(40, 'v');
  const char* const storage = text.data();
  const Version version = to_version(VersionResponse{std::move(text)});
  EXPECT_EQ(version.value.data(), storage) << "the text moves without copying";

  std::ostringstream out;
  out << Version{"1.4.2 \"beta\""};
  EXPECT_EQ(out.str(), "1.4.2 \"beta\"");
  EXPECT_EQ(to_string(Version{""}), "");
  EXPECT_EQ(to_string(version), std::string(40, 'v'));
}

// The result {"version":TEXT} is written straight from the record; an
// object holding the text, written by the generic writer, is the reference.
TEST(VersionWriteDifferential, DirectTextIsTheTextOfTheValueTree) {
  // The texts cover the empty string, characters JSON must escape, control bytes, multi-byte UTF-8
  // and a long run whose only escape is its last byte.
  for (const std::string& text :
       {std::string(), std::string("2.7.1"), std::string("\"q\" \\ /"),
        std::string("\x01\x08\x0c\n\r\t\x1f\x7f"), std::string("\xc3\xa9 \xf0\x9f\x98\x80"),
        std::string(20000, 'v') + "\n"}) {
    json::JsonObject reference;
    reference.insert_or_assign("version", text);
    std::string written;
    json::write_record(written, Version{text});
    EXPECT_EQ(written, json::to_json(json::JsonValue(std::move(reference)))) << text.size();
  }
}

}  // namespace
}  // namespace valmora::version_api
