#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/process_error.hpp"

// Standard input and output as a pipe delivers them, for the fuzz targets of
// the stdio loops: every read and write moves a piece of varying size.
namespace valmora::rpc_server::fuzz_support {

// Piece sizes from 1 to 64 bytes, drawn from a small generator seeded by the input.
struct PieceSizes {
  std::uint32_t state;
  std::size_t next() {
    state = state * 1103515245U + 12345U;
    return 1 + (state >> 16) % 64;
  }
};

// A fuzz input as the loops' targets take it: its bytes, and the seed of the
// piece sizes that its reads and the answers' writes come in. The seed is
// spread from the input's size, so that inputs of neighbouring sizes are cut
// differently.
struct FuzzInput {
  std::string_view bytes;
  std::uint32_t seed;
};

inline FuzzInput fuzz_input(const std::uint8_t* data, std::size_t size) {
  return {std::string_view(reinterpret_cast<const char*>(data), size),
          static_cast<std::uint32_t>(size * 2654435761U)};
}

// Reads `bytes`, a piece at a time, then the end.
struct PieceSource {
  std::string_view bytes;
  PieceSizes sizes;
  Result<std::size_t, ProcessError> read(std::span<char> buffer) {
    const std::size_t count = std::min({sizes.next(), buffer.size(), bytes.size()});
    if (count > 0) std::memcpy(buffer.data(), bytes.data(), count);
    bytes.remove_prefix(count);
    return count;
  }
};

// Appends to `written`, taking a piece of each write at a time.
struct PieceSink {
  std::string* written;
  PieceSizes sizes;
  Result<std::size_t, ProcessError> write(std::span<const char> bytes) {
    const std::size_t count = std::min(sizes.next(), bytes.size());
    written->append(bytes.data(), count);
    return count;
  }
  static Result<void, ProcessError> flush() { return {}; }
};

}  // namespace valmora::rpc_server::fuzz_support
