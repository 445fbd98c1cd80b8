/*
 * Words the failures of reading the prices params as the text of a JSON-RPC error. The decoder
 * message covers what can go wrong while decoding, and the full message adds the prefix for
 * invalid params or picks a fixed sentence for params or branch ids that are absent. Which fields
 * of the error are read depends on its problem, so whoever creates one must fill those in.
 */
#include "valmora/rpc_server/application/product_prices_params_error.hpp"

#include "valmora/rpc_server/application/json_value_description.hpp"
#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"

namespace valmora::rpc_server::application {
namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// newly added kind. Params leaves the switch for the final return.
std::string_view expected_text(ParamsValueKind kind) {
  switch (kind) {
    case ParamsValueKind::BranchIdList:
      return "a sequence";
    case ParamsValueKind::Text:
      return "a string";
    case ParamsValueKind::Boolean:
      return "a boolean";
    case ParamsValueKind::WholeNumber:
      return "u64";
    case ParamsValueKind::SortOrder:
      return "string or map";
    case ParamsValueKind::Null:
      return "unit";
    case ParamsValueKind::Params:
      break;
  }
  return "struct ProductPricesCurrentDayParams";
}

}  // namespace

std::string json_rpc_decoder_message(const ProductPricesParamsError& error) {
  using Problem = ProductPricesParamsError::Problem;
  switch (error.problem) {
    case Problem::WrongType:
      // A "size" sent as the string "5" reads: invalid type: string "5", expected u64.
      return "invalid type: " + describe_json_value(error.got) + ", expected " +
             std::string(expected_text(error.wanted));
    case Problem::Negative:
      return "invalid value: " + describe_json_value(error.got) + ", expected u64";
    // `got` must hold a string here; `sort_order_named` fills it with the name it refused.
    case Problem::UnknownSortOrder:
      // The name is shown as sent: it sits between backticks, not quotes.
      return "unknown variant `" + error.got.as_string() + "`, expected `asc` or `desc`";
    case Problem::NotOneMember:
      return "invalid value: map, expected map with a single key";
    case Problem::Missing:
      return "missing field `" + std::string(error.member) + "`";
    case Problem::WrongLength:
      // With eight params, an array of 3 is told that 8 elements are expected, and one of 9 that
      // fewer are. A length of exactly 8 is not reported as this problem.
      if (error.length < kProductPricesParamsCount) {
        return "invalid length " + std::to_string(error.length) +
               ", expected struct ProductPricesCurrentDayParams with " +
               std::to_string(kProductPricesParamsCount) + " elements";
      }
      return "invalid length " + std::to_string(error.length) +
             ", expected fewer elements in array";
    // These two have no decoder wording and give an empty text; `json_rpc_message` answers them
    // before it calls this function.
    case Problem::NoParams:
    case Problem::NoBranchIds:
      break;
  }
  return {};
}

std::string json_rpc_message(const ProductPricesParamsError& error) {
  using Problem = ProductPricesParamsError::Problem;
  if (error.problem == Problem::NoParams) return std::string(kMissingParamsMessage);
  if (error.problem == Problem::NoBranchIds) return std::string(kEmptyBranchIdsMessage);
  return std::string(kInvalidParamsPrefix) + json_rpc_decoder_message(error);
}

}  // namespace valmora::rpc_server::application
