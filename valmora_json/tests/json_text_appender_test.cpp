#include "valmora/json/json_text_appender.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::json {
namespace {

// The appender must give exactly the text of the plain writers, whatever
// falls on its buffer's edges: pieces are written until several buffers'
// worth has passed, with strings and raw pieces longer than a buffer.
TEST(JsonTextAppenderTest, GivesTheWritersTextAcrossBufferEdges) {
  const std::string long_plain(40000, 'p');
  std::string long_escaped(40000, 'e');
  for (std::size_t i = 0; i < long_escaped.size(); i += 997) long_escaped[i] = '\n';
  const std::string long_raw(20000, ',');

  std::string expected = "prefix:";
  std::string appended = "prefix:";
  JsonTextAppender appender(appended);
  for (std::uint64_t i = 0; i < 5000; ++i) {
    const std::string text = "name" + std::to_string(i) + (i % 7 == 0 ? "\"q\"" : "");
    const double number = static_cast<double>(i) / 8.0 + (i % 3 == 0 ? 1e20 : 0.0);
    expected += "{";
    appender.raw("{");
    write_json_string(expected, text);
    appender.string(text);
    expected += ":";
    appender.raw(":");
    write_json_double(expected, number);
    appender.number(number);
    expected += std::to_string(i * 1000003);
    appender.integer(i * 1000003);
    const std::string plain = "plain" + std::to_string(i);
    write_json_string(expected, plain);
    appender.quoted(plain);
    if (i % 1000 == 500) {
      write_json_string(expected, long_plain);
      appender.string(long_plain);
      write_json_string(expected, long_plain);
      appender.quoted(long_plain);
      write_json_string(expected, long_escaped);
      appender.string(long_escaped);
      expected += long_raw;
      appender.raw(long_raw);
    }
  }
  appender.flush();
  EXPECT_EQ(appended.size(), expected.size());
  EXPECT_TRUE(appended == expected);
}

// A prefix is the text raw() would append of it, whether copied by the
// fixed move or not: prefixes of texts of every length up to past that
// move's size, each appended after a text that leaves the buffer's edge at
// every place near it (the buffer holds 16384 bytes). The bytes the move
// copies past a prefix never show, in the string or in the buffered text.
TEST(JsonTextAppenderTest, AppendsPrefixesAsRawAcrossTheBufferEdge) {
  constexpr std::string_view kSource = "0123456789abcdefghijklmnopqrstuvwxyz!#$%&()*+-";
  for (std::size_t before = 16384 - 40; before <= 16384 + 4; ++before) {
    for (std::size_t length = 0; length <= kSource.size(); ++length) {
      const std::string_view text = kSource.substr(0, length);
      for (const std::size_t size : {std::size_t{0}, length / 2, length}) {
        const std::string filler(before, 'f');
        const std::string expected =
            concat({filler, text.substr(0, size), ",", text.substr(0, size)});
        std::string appended;
        JsonTextAppender appender(appended);
        appender.raw(filler);
        appender.raw_prefix(text, size);
        appender.raw(",");
        appender.raw_prefix(text, size);
        EXPECT_TRUE(appended + std::string(appender.buffered()) == expected);
        appender.flush();
        EXPECT_TRUE(appended == expected) << before << " " << length << " " << size;
      }
    }
  }
}

// The tail is handed over by the owner's flush(), never by the destructor,
// which must not throw: an appender that goes unflushed (a writer unwound by
// an exception) leaves nothing half-written behind.
TEST(JsonTextAppenderTest, HandsOverTheBufferedTailOnlyWhenFlushed) {
  std::string out = "[";
  {
    JsonTextAppender appender(out);
    appender.string("tail");
    appender.raw(",");
    appender.integer(42);
    EXPECT_EQ(out, "[");  // still buffered
    appender.flush();
  }
  EXPECT_EQ(out, "[\"tail\",42");
  {
    JsonTextAppender abandoned(out);
    abandoned.raw(",\"lost\"");
  }
  EXPECT_EQ(out, "[\"tail\",42");
}

// A writer that reads back what it wrote (the record transcoder keeps
// where each member's value lies) counts the string's text and the buffered
// text as one.
TEST(JsonTextAppenderTest, CountsAndReadsBackItsText) {
  const std::string long_raw(20000, ',');
  std::string out;
  JsonTextAppender appender(out);
  appender.raw("[1,");
  EXPECT_EQ(appender.size(), 3U);
  EXPECT_EQ(appender.buffered(), "[1,");
  appender.raw(long_raw);
  appender.raw("2]");
  EXPECT_EQ(appender.size(), long_raw.size() + 5);
  EXPECT_EQ(out + std::string(appender.buffered()), "[1," + long_raw + "2]");
  appender.clear();
  appender.raw("[]");
  appender.flush();
  EXPECT_EQ(out, "[]");
}

}  // namespace
}  // namespace valmora::json
