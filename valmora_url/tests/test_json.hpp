#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::url::testing {

// Just enough JSON to read the conformance data files: strings come back as
// UTF-8, a lone surrogate escape as U+FFFD (what a browser does when it turns
// such a string into a URL string).
struct TestJson {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // string value, or the number as written
  std::vector<TestJson> items;
  // Object members, name and value at the same index.
  std::vector<std::string> member_names;
  std::vector<TestJson> member_values;

  const TestJson* find(std::string_view name) const;
  bool is_string() const { return kind == Kind::String; }
  bool is_null() const { return kind == Kind::Null; }
};

// Parses `text`; nullopt when it is not valid JSON.
std::optional<TestJson> parse_test_json(std::string_view text);

// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> read_file(const std::string& path);

// The data file at `path`, read and parsed; nullopt, after a test failure
// that names the file and what went wrong, when it cannot be either.
std::optional<TestJson> load_test_json(const std::string& path);

}  // namespace valmora::url::testing
