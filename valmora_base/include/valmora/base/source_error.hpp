#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/error_status_answer.hpp"

namespace valmora {

// Why an API library's source gave nothing usable. Each library names its
// own error type after it (`using VendorError = SourceError<VendorErrorTexts>;`)
// with the subject that its users' texts begin with:
//
//   struct VendorErrorTexts {
//     static constexpr std::string_view subject = "Vendor";
//   };
//
// which gives "Vendor not found", and "Vendor response is invalid: " and
// "Vendor source is unavailable: " before the detail. A library that checks
// queries also sets `checks_queries = true`, which makes `invalid_query()`
// available, with "Vendor query is invalid: " before the detail.
template <class Texts>
struct SourceError {
  enum class Kind : std::uint8_t { NotFound, InvalidQuery, InvalidResponse, SourceUnavailable };
  static constexpr bool kChecksQueries = requires { requires Texts::checks_queries; };

  Kind kind = Kind::NotFound;
  std::string text;  // the detail, already flattened from the lower-level failure
  // A source that is unavailable because the remote answered with an error
  // status (404 aside) keeps that answer here; message() never shows it.
  std::optional<ErrorStatusAnswer> error_status{};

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
  static SourceError source_unavailable(std::string detail, ErrorStatusAnswer answer) {
    return {Kind::SourceUnavailable, std::move(detail), std::move(answer)};
  }

  // The only rendering users see: the subject and the words of the kind,
  // then `text` (which "not found" has none of).
  std::string message() const {
    std::string_view words;
    std::string_view detail = text;
    switch (kind) {
      case Kind::NotFound:
        words = " not found";
        detail = {};
        break;
      case Kind::InvalidQuery:
        words = " query is invalid: ";
        break;
      case Kind::InvalidResponse:
        words = " response is invalid: ";
        break;
      case Kind::SourceUnavailable:
        words = " source is unavailable: ";
        break;
    }
    std::string out;
    out.reserve(Texts::subject.size() + words.size() + detail.size());
    out.append(Texts::subject);
    out.append(words);
    out.append(detail);
    return out;
  }

  friend bool operator==(const SourceError&, const SourceError&) = default;
};

}  // namespace valmora
