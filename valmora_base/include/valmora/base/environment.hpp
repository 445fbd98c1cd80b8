#pragma once

#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace valmora {

// The environment variables of the process, copied once at start-up and
// handed down: the server's settings, the web client's trust anchors and its
// proxies are all read from the one copy, and a test hands in whatever
// variables it likes.
class Environment {
 public:
  using Variables = std::map<std::string, std::string, std::less<>>;

  Environment() = default;
  explicit Environment(Variables variables) : variables_(std::move(variables)) {}

  // The process's variables now. Start-up calls it before any other thread
  // exists; a name given twice keeps its first value, as getenv does.
  static Environment of_process() {
    Variables variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      const std::size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return Environment(std::move(variables));
  }

  // The value of `name`, or nullopt when it is not set.
  std::optional<std::string_view> find(std::string_view name) const {
    const auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return std::string_view(found->second);
  }

 private:
  Variables variables_;
};

}  // namespace valmora
