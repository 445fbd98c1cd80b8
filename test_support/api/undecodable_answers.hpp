#pragma once

#include <string>
#include <vector>

#include "servers/stub_http_server.hpp"

namespace valmora::test_support {

struct NamedAnswer {
  std::string name;
  StubAnswer answer;
};

// Answers with a status below 400 whose body none of the three endpoints
// accepts: empty, null, truncated, trailing values, invalid UTF-8, deep
// nesting, HTML, 10 MB of garbage, a 204, a 302 without Location.
const std::vector<NamedAnswer>& undecodable_answers();

}  // namespace valmora::test_support
