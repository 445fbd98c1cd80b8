/*
 * Turns JSON text into a tree of TestJson nodes by recursive descent. A Reader keeps one position
 * in the text; its value method picks the kind from the next character and calls itself through
 * elements for arrays and objects. A failure travels up as false, and parse_test_json then gives
 * up the partly filled tree. load_test_json joins reading and parsing, and reports either failure
 * to the running test.
 */
#include "test_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "valmora/base/utf8.hpp"

namespace valmora::url::testing {
namespace {

// Holds only a view, so the text must outlive the reader; the nodes get their own copies of
// strings and numbers.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Expects a fresh node in `out`. The outermost value has depth 0 and each array or object adds
  // 1, so in "[[1]]" the number is read at depth 2; the limit bounds the recursion.
  bool value(TestJson& out, int depth) {
    if (depth > 64) return false;
    skip_space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '"') {
      out.kind = TestJson::Kind::String;
      return string(out.text);
    }
    if (c == '[') {
      ++pos_;
      out.kind = TestJson::Kind::Array;
      return elements(']', [&] {
        // The element is added first and filled in place. The reference from back() stays good
        // because the nested call grows only the new node's own lists.
        out.items.emplace_back();
        return value(out.items.back(), depth + 1);
      });
    }
    if (c == '{') {
      ++pos_;
      out.kind = TestJson::Kind::Object;
      return elements('}', [&] {
        skip_space();
        std::string name;
        // The quote is checked here because string() skips one character without looking at it.
        if (!peek('"') || !string(name)) return false;
        skip_space();
        if (!peek(':')) return false;
        ++pos_;
        out.member_names.push_back(std::move(name));
        out.member_values.emplace_back();
        return value(out.member_values.back(), depth + 1);
      });
    }
    if (literal("null")) return out.kind = TestJson::Kind::Null, true;
    if (literal("true")) return out.kind = TestJson::Kind::Bool, out.boolean = true, true;
    // Leaves `boolean` at its default of false, which is why the node must be fresh.
    if (literal("false")) return out.kind = TestJson::Kind::Bool, true;
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           std::string_view("+-.0123456789eE").find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
    // An empty run means that no value starts here. This also rejects "[1,]", where the reader
    // stands on "]" after the comma.
    if (pos_ == start) return false;
    out.kind = TestJson::Kind::Number;
    out.text.assign(text_.substr(start, pos_ - start));
    return true;
  }

  bool at_end() {
    skip_space();
    return pos_ == text_.size();
  }

 private:
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  // The elements of an array or an object after its opening bracket, up to
  // `close`, separated by commas; `element` reads one.
  template <typename Element>
  bool elements(char close, const Element& element) {
    skip_space();
    // An empty list has to be accepted here, since the loop below demands an element first.
    if (peek(close)) return ++pos_, true;
    while (true) {
      if (!element()) return false;
      skip_space();
      if (peek(',')) {
        ++pos_;
      } else if (peek(close)) {
        ++pos_;
        return true;
      } else {
        return false;
      }
    }
  }
  bool literal(std::string_view word) {
    // A mismatch leaves the position alone, so value() can try one word after another.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  bool hex4(std::uint32_t& out) {
    if (pos_ + 4 > text_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  bool string(std::string& out) {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t saved = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = saved;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // lone surrogate
          utf8::append(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// With duplicate names the first one wins. The pointer leads into this node's own list, so it
// lasts only as long as that list is unchanged.
const TestJson* TestJson::find(std::string_view name) const {
  for (std::size_t i = 0; i < member_names.size(); ++i) {
    if (member_names[i] == name) return &member_values[i];
  }
  return nullptr;
}

std::optional<TestJson> parse_test_json(std::string_view text) {
  Reader reader(text);
  TestJson out;
  // The second check refuses text left over after the value; trailing white space is allowed.
  if (!reader.value(out, 0) || !reader.at_end()) return std::nullopt;
  return out;
}

std::optional<std::string> read_file(const std::string& path) {
  // Binary mode keeps the bytes as stored, without newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::optional<TestJson> load_test_json(const std::string& path) {
  const std::optional<std::string> text = read_file(path);
  if (!text.has_value()) {
    ADD_FAILURE() << "cannot open " << path;
    return std::nullopt;
  }
  std::optional<TestJson> data = parse_test_json(*text);
  if (!data.has_value()) ADD_FAILURE() << "cannot read " << path;
  return data;
}

}  // namespace valmora::url::testing
