#include "bodies/gzip_body.hpp"

#include <zlib.h>

#include <stdexcept>

namespace valmora::test_support {

std::string gzip_compress(std::string_view body, int level) {
  z_stream stream{};
  // 15 bits of window, plus 16 for a gzip header and trailer instead of zlib's.
  constexpr int kGzipWindowBits = 15 + 16;
  if (deflateInit2(&stream, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib could not start compressing");
  }
  std::string compressed(deflateBound(&stream, body.size()), '\0');
  // zlib's interface is not const-correct; it only reads next_in.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_out = static_cast<uInt>(compressed.size());
  const int result = deflate(&stream, Z_FINISH);
  compressed.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress a body");
  return compressed;
}

}  // namespace valmora::test_support
