/*
 * Builds the table of answers once, on the first call, and hands out a reference to it, so the 10
 * MB body is not generated again for each test.
 */
#include "api/undecodable_answers.hpp"

#include <cstddef>
#include <cstdint>

namespace valmora::test_support {

namespace {

// Bytes of every value (NUL and invalid UTF-8 included), the same each run.
std::string garbage(std::size_t size) {
  std::string bytes(size, '\0');
  // The start must not be 0: shifts and xors would keep it at 0 and the garbage would be NUL bytes
  // throughout.
  std::uint32_t state = 0x2545F491U;
  for (char& byte : bytes) {
    state ^= state << 13U;
    state ^= state >> 17U;
    state ^= state << 5U;
    byte = static_cast<char>(state & 0xFFU);
  }
  return bytes;
}

std::vector<NamedAnswer> make_answers() {
  // A decoder that calls itself once for each bracket would go a million calls deep on this body
  // of 2,000,000 characters.
  constexpr std::size_t kDepth = 1'000'000;
  return {
      {"200 with an empty body", {200, ""}},
      {"200 with null", {200, "null"}},
      {"200 with a number", {200, "42"}},
      {"200 with a bare string", {200, "\"1.0\""}},
      {"200 with truncated JSON", {200, R"([{"version":"1.0","branchId":"12","page":)"}},
      {"200 with a second value after the first", {200, "[] {}"}},
      {"200 with invalid UTF-8 in a string", {200, "[\"\xC3\x28\"]"}},
      {"200 with a million nested arrays",
       {200, std::string(kDepth, '[') + std::string(kDepth, ']')}},
      {"200 with an HTML page", {200, "<html><body>Welcome</body></html>", "text/html"}},
      {"200 with 10 MB of garbage",
       {200, garbage(10U * 1024U * 1024U), "application/octet-stream"}},
      {"204 without a body", {204, ""}},
      {"302 without Location", {302, "moved", "text/plain"}},
  };
}

}  // namespace

const std::vector<NamedAnswer>& undecodable_answers() {
  static const std::vector<NamedAnswer> answers = make_answers();
  return answers;
}

}  // namespace valmora::test_support
