#pragma once

#include <string>
#include <string_view>

// Bodies compressed once at start-up, for clients that accept gzip.
namespace valmora::end_to_end {

// `body` as a gzip stream (zlib's default level); throws when zlib fails.
std::string gzip_compress(std::string_view body);

}  // namespace valmora::end_to_end
