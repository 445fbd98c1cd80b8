#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "valmora/base/error_status_answer.hpp"
#include "valmora/base/source_error.hpp"
#include "valmora/rpc_server/application/product_prices_params_error.hpp"

namespace valmora::rpc_server::application {

// Why a source gave nothing, as a gateway hands it to the words of its
// front.
struct SourceFailure {
  std::string message;  // the source error's message, which the JSON-RPC server answers
  // The source could not be asked, gave no answer, or answered with an error
  // status other than 404.
  bool unavailable = false;
  std::optional<ErrorStatusAnswer> error_status{};  // that answer, when there was one

  friend bool operator==(const SourceFailure&, const SourceFailure&) = default;
};

// The parts of an API library's error that a front's words need.
template <class Texts>
SourceFailure source_failure(SourceError<Texts> error) {
  using Kind = typename SourceError<Texts>::Kind;
  return SourceFailure{error.message(), error.kind == Kind::SourceUnavailable,
                       std::move(error.error_status)};
}

// The JSON-RPC server's words: the source error's message, unchanged.
inline std::string json_rpc_source_message(const SourceFailure& failure) { return failure.message; }

// The message of an error response to a request that the prices method's
// checks refused, and of one to a request whose source failed.
using ParamsWords = std::function<std::string(const ProductPricesParamsError&)>;
using SourceWords = std::function<std::string(const SourceFailure&)>;

// How a front words the failures that the application answers with an
// error response. The defaults are the JSON-RPC server's, whose texts never
// change; the MCP server says more (the argument's name, the remote's
// reason for refusing a request).
struct FailureWords {
  ParamsWords params = &json_rpc_message;
  SourceWords source = &json_rpc_source_message;
};

}  // namespace valmora::rpc_server::application
