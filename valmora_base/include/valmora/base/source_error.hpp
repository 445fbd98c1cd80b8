#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace valmora {

// Why an API library's source gave nothing usable. Each library names its
// own error type after it (`using VendorError = SourceError<VendorErrorTexts>;`)
// with the texts its users see:
//
//   struct VendorErrorTexts {
//     static constexpr std::string_view not_found = "Vendor not found";
//     static constexpr std::string_view invalid_response = "Vendor response is invalid: ";
//     static constexpr std::string_view source_unavailable = "Vendor source is unavailable: ";
//   };
//
// `not_found` is the whole message; the others are put before the detail.
// A library that checks queries adds `invalid_query`, which makes
// `invalid_query()` available.
template <class Texts>
struct SourceError {
  enum class Kind : std::uint8_t { NotFound, InvalidQuery, InvalidResponse, SourceUnavailable };
  static constexpr bool kChecksQueries = requires { Texts::invalid_query; };

  Kind kind = Kind::NotFound;
  std::string text;  // the detail, already flattened from the lower-level failure

  static SourceError not_found() { return {Kind::NotFound, {}}; }
  static SourceError invalid_query(std::string detail) requires kChecksQueries {
    return {Kind::InvalidQuery, std::move(detail)};
  }
  static SourceError invalid_response(std::string detail) {
    return {Kind::InvalidResponse, std::move(detail)};
  }
  static SourceError source_unavailable(std::string detail) {
    return {Kind::SourceUnavailable, std::move(detail)};
  }

  // The only rendering users see: the fixed text of the kind, then `text`.
  std::string message() const {
    std::string_view prefix;
    switch (kind) {
      case Kind::NotFound:
        return std::string(Texts::not_found);
      case Kind::InvalidQuery:
        if constexpr (kChecksQueries) prefix = Texts::invalid_query;
        break;
      case Kind::InvalidResponse:
        prefix = Texts::invalid_response;
        break;
      case Kind::SourceUnavailable:
        prefix = Texts::source_unavailable;
        break;
    }
    std::string out;
    out.reserve(prefix.size() + text.size());
    out.append(prefix);
    out.append(text);
    return out;
  }

  friend bool operator==(const SourceError&, const SourceError&) = default;
};

}  // namespace valmora
