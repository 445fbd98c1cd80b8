#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace valmora {

// Joins texts into one string with a single allocation.
//
// Tests build their inputs with it rather than with `"[" + text + "]"`: g++ 12
// at -O3 inlines that operator's insert at the front of the right-hand string
// and misreads it as an overlapping memcpy (a false -Wrestrict, GCC bug
// 105329), which breaks a Release build with warnings as errors.
inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string joined;
  joined.reserve(size);
  for (std::string_view part : parts) joined.append(part);
  return joined;
}

}  // namespace valmora
