#pragma once

#include <string>
#include <string_view>

// Compressed bodies for the servers of the tests and the benchmark.
namespace valmora::test_support {

// zlib's own default level; 9 is its best.
inline constexpr int kDefaultGzipLevel = -1;

// `body` as a gzip stream at `level`; throws when zlib fails.
std::string gzip_compress(std::string_view body, int level = kDefaultGzipLevel);

}  // namespace valmora::test_support
