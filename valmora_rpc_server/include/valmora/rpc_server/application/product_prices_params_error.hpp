#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "valmora/json/json_value.hpp"

namespace valmora::rpc_server::application {

// The members of the params, which is the length of their positional form.
inline constexpr std::size_t kProductPricesParamsCount = 8;

// What a member of the prices method's params takes.
enum class ParamsValueKind : std::uint8_t {
  BranchIdList,  // "branchIds": a list of strings
  Text,          // "orderBy", and each element of "branchIds"
  Boolean,       // "onlyInMyBranches", "groupByVendor"
  WholeNumber,   // "categoryId", "page", "size": 0 to 18446744073709551615
  SortOrder,     // "sortOrder": "asc" or "desc", or an object naming one
  Null,          // the value of the single member of sortOrder's object form
  Params,        // the params as a whole: an object, or an array by position
};

// Why the params of "product-prices.current-day.get" were refused, in parts,
// so that each front words it its own way; json_rpc_message() gives the
// words of the JSON-RPC server.
struct ProductPricesParamsError {
  enum class Problem : std::uint8_t {
    NoParams,          // the params are absent or null
    WrongType,         // `got` is not of the kind `wanted`
    Negative,          // `got` is an integer below 0 where a whole number goes
    UnknownSortOrder,  // `got` is the text naming a direction that is neither asc nor desc
    NotOneMember,      // sortOrder's object form (`got`) has not exactly one member
    Missing,           // the required `member` is not there
    WrongLength,       // the positional form has `length` elements, not one per member
    NoBranchIds,       // "branchIds" is an empty list
  };

  Problem problem = Problem::NoParams;
  // The member the problem is in, by its name on the wire; empty for the
  // params as a whole.
  std::string_view member{};
  ParamsValueKind wanted = ParamsValueKind::Params;
  json::JsonValue got{};  // the value refused, where there is one
  // For an element of "branchIds": its place in the list, from 0.
  std::optional<std::size_t> element{};
  std::size_t length = 0;  // the length of a positional form of the wrong length

  friend bool operator==(const ProductPricesParamsError&,
                         const ProductPricesParamsError&) = default;
};

// The text the JSON-RPC server answers with: "Missing params for
// product-prices.current-day.get", "branchIds must contain at least one
// branch id", or "Invalid params for product-prices.current-day.get: "
// followed by the decoder message.
std::string json_rpc_message(const ProductPricesParamsError& error);

// The decoder message alone ("invalid type: string \"2\", expected u64"):
// json_rpc_message without its prefix, for a problem of decoding.
std::string json_rpc_decoder_message(const ProductPricesParamsError& error);

}  // namespace valmora::rpc_server::application
