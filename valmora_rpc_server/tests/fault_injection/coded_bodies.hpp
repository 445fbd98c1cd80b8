#pragma once

#include <string>
#include <string_view>

namespace valmora::rpc_server::testing {

// The version endpoint's good body (kVersionBody) in each content coding.
std::string gzip_of_version_body();
std::string deflate_of_version_body();  // zlib's format, as HTTP's deflate is
std::string brotli_of_version_body();
std::string zstd_of_version_body();

// `text` compressed by gzip, made with zlib at test time.
std::string gzip_of(std::string_view text);

}  // namespace valmora::rpc_server::testing
