/*
 * Puts failures into words that a model can act on: what an argument must be and what was got
 * instead, or why the price API gave no answer. mcp_failure_words hands out the two entry points,
 * argument_error_text and source_failure_text, as a pair of callbacks. The first joins the wanted
 * form, chosen by kind, to a description of the value received; the second picks its text by HTTP
 * status and by whether the base URI was left at its default.
 */
#include "valmora/mcp_server/failure_texts.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "valmora/base/utf8.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/one_line_text.hpp"
#include "valmora/mcp_server/refusal_reason.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"

namespace valmora::mcp_server {
namespace {

using rpc_server::application::ParamsValueKind;
using rpc_server::application::ProductPricesParamsError;
using Problem = ProductPricesParamsError::Problem;

// The most of a text argument quoted back, in code points.
constexpr std::size_t kMostQuotedCodePoints = 80;

constexpr std::string_view kBranchIdsWanted =
    "a list of one or more branch ids, each a text (the branch_id values that vendor_get gives)";

// What a member must be, in the words of its description.
std::string_view wanted_text(ParamsValueKind kind) {
  switch (kind) {
    case ParamsValueKind::BranchIdList:
      return kBranchIdsWanted;
    case ParamsValueKind::Text:
      return "a text, the sort key (the price service takes productName, price, unitPrice or "
             "ean)";
    case ParamsValueKind::Boolean:
      return "true or false";
    case ParamsValueKind::WholeNumber:
      return "a whole number (0 or more)";
    // Null shares the words of SortOrder because a wrong value inside sortOrder's object form is
    // still answered with the plain "asc" or "desc" form.
    case ParamsValueKind::SortOrder:
    case ParamsValueKind::Null:
      return R"("asc" or "desc", in lower case)";
    case ParamsValueKind::Params:
      break;
  }
  return "an object whose members are the tool's arguments";
}

// `text` as a JSON string, cut after kMostQuotedCodePoints code points.
std::string quoted(std::string_view text) {
  std::string cut;
  std::size_t code_points = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    // Tested before the next code point is read, so a text of exactly 80 code points is quoted
    // whole and only a longer one gets the ellipsis.
    if (code_points == kMostQuotedCodePoints) {
      cut += "\xE2\x80\xA6";  // U+2026, the text goes on
      break;
    }
    const utf8::Sequence sequence = utf8::next_sequence(p, end);
    // A malformed sequence becomes U+FFFD, which keeps the quoted text valid UTF-8; it counts as
    // one code point towards the limit.
    cut.append(sequence.valid ? std::string_view(p, sequence.length) : "\xEF\xBF\xBD");
    p += sequence.length;
    ++code_points;
  }
  std::string out;
  json::write_json_string(out, cut);
  return out;
}

// A number that is held as a double: one with a fraction or an exponent, or
// beyond the integers.
std::string described_double(double value) {
  std::string out = "the number " + json::format_json_double(value);
  constexpr double kBeyondWholeNumbers = 18446744073709551616.0;  // 2^64
  // Infinities, NaN, negatives and true fractions have no whole-number spelling to suggest, so
  // they are only named.
  if (!std::isfinite(value) || value < 0 || std::floor(value) != value) return out;
  // This must come before the cast below, since converting a double of 2^64 or more to a 64-bit
  // integer is undefined. A value of 1e20 ends here; 3.0 goes on and is told to be written as 3.
  if (value >= kBeyondWholeNumbers) return out + ", which is above 18446744073709551615";
  return out + ": write it without a fraction or exponent, as " +
         std::to_string(static_cast<std::uint64_t>(value));
}

// How a value that was got is named back.
std::string described(const json::JsonValue& value) {
  if (value.is_null()) return "null";
  if (value.is_bool()) return value.as_bool() ? "the value true" : "the value false";
  if (value.is_unsigned()) return "the number " + std::to_string(value.as_unsigned());
  if (value.is_signed()) return "the number " + std::to_string(value.as_signed());
  if (value.is_double()) return described_double(value.as_double());
  if (value.is_string()) return "the text " + quoted(value.as_string());
  if (value.is_array()) return value.as_array().empty() ? "an empty list" : "a list";
  return "an object";
}

std::string ordinal(std::size_t number) {
  // The last two digits decide first, because 11, 12 and 13 take "th" despite their last digit: 21
  // gives "21st", but 111 has tens 11 and gives "111th".
  const std::size_t tens = number % 100;
  std::string_view suffix = "th";
  if (tens < 11 || tens > 13) {
    if (number % 10 == 1) suffix = "st";
    if (number % 10 == 2) suffix = "nd";
    if (number % 10 == 3) suffix = "rd";
  }
  return std::to_string(number) + std::string(suffix);
}

// What sortOrder got: its object form is named as a whole, whichever part
// of it was wrong.
std::string sort_order_got(const ProductPricesParamsError& error) {
  // In these two cases the fault lies in the object's shape or in the value of its member, so
  // naming error.got alone would not tell the model that it sent an object.
  if (error.problem == Problem::NotOneMember || error.wanted == ParamsValueKind::Null) {
    return "an object";
  }
  return described(error.got);
}

// "HTTP 400 Bad Request", or "HTTP 499" for a status without a phrase.
std::string status_text(const ErrorStatusAnswer& answer) {
  std::string out = "HTTP " + std::to_string(answer.status);
  // The phrase comes from the remote server, so it is passed through one_line_text with a limit of
  // 100 before it enters the message.
  const std::string phrase = one_line_text(answer.reason, 100);
  if (!phrase.empty() && phrase != "<unknown status code>") out += " " + phrase;
  return out;
}

}  // namespace

std::string argument_error_text(const ProductPricesParamsError& error) {
  // With no member named, as can happen when there are no params at all, the message speaks of
  // branchIds, the required argument.
  const std::string member(error.member.empty() ? "branchIds" : error.member);
  switch (error.problem) {
    case Problem::NoParams:
    case Problem::Missing:
      return member + " is required: " + std::string(kBranchIdsWanted);
    case Problem::NoBranchIds:
      return member + " must be " + std::string(kBranchIdsWanted) + "; got an empty list";
    case Problem::WrongLength:
      return "the arguments must be " + std::string(wanted_text(ParamsValueKind::Params));
    case Problem::UnknownSortOrder:
    case Problem::NotOneMember:
    case Problem::WrongType:
    case Problem::Negative:
      // These problems share the wording below, which depends on the wanted kind and the value got
      // rather than on the problem.
      break;
  }
  if (error.wanted == ParamsValueKind::Params) {
    return "the arguments must be " + std::string(wanted_text(ParamsValueKind::Params)) + "; got " +
           described(error.got);
  }
  // An element's error still states what the whole list must be, then points at the culprit. The
  // index counts from 0 and the text from 1, so element 1 is called the "2nd".
  if (error.element) {
    return member + " must be " + std::string(kBranchIdsWanted) + "; its " +
           ordinal(*error.element + 1) + " element is " + described(error.got);
  }
  const std::string got = member == "sortOrder" ? sort_order_got(error) : described(error.got);
  return member + " must be " + std::string(wanted_text(error.wanted)) + "; got " + got;
}

std::string source_failure_text(const rpc_server::application::SourceFailure& failure,
                                bool base_uri_is_default) {
  // Only an unavailable source gets the rewording below; other failures already carry their final
  // message.
  if (!failure.unavailable) return failure.message;
  // A 4xx status means that the API was reached and turned the request down, so the text gives its
  // reason and leaves out the base URI hint, which would mislead here.
  if (failure.error_status && failure.error_status->status >= 400 &&
      failure.error_status->status <= 499) {
    std::string text =
        "The price API refused the request (" + status_text(*failure.error_status) + ")";
    const std::string reason = refusal_reason(*failure.error_status);
    if (!reason.empty()) text += ": " + reason;
    return text;
  }
  // The hint to set VALMORA_BASE_URI is added only when the default was used; with a URI already
  // configured it would be wrong advice.
  if (!base_uri_is_default) return failure.message;
  return failure.message + ". VALMORA_BASE_URI is not set, so the default " +
         std::string(rpc_server::adapters::kDefaultBaseUri) +
         " was used: set VALMORA_BASE_URI in the environment of valmora_mcp_server to the price "
         "API's base URI";
}

rpc_server::application::FailureWords mcp_failure_words(bool base_uri_is_default) {
  // The flag is captured by value because the callback outlives this call.
  return {&argument_error_text,
          [base_uri_is_default](const rpc_server::application::SourceFailure& failure) {
            return source_failure_text(failure, base_uri_is_default);
          }};
}

}  // namespace valmora::mcp_server
