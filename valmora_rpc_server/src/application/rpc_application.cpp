/*
 * Shapes gateway answers into JSON-RPC results and responses. The version is encoded to text at
 * once, whereas vendors and prices become streamed results that hold their data and write it only
 * when the answer goes out. A response is then made from either a result or an error, with the
 * request's id moved into it.
 */
#include "valmora/rpc_server/application/rpc_application.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/json/json_record_writer.hpp"
#include "valmora/version_api/domain/version.hpp"

namespace valmora::rpc_server::application {

// The result is the version record itself: {"version":TEXT}.
domain::EncodedJson version_result(std::string version) {
  domain::EncodedJson result;
  json::write_record(result.text, version_api::Version{std::move(version)});
  return result;
}

namespace {

// The result `opening` VALUE "}", with VALUE written from `value` by
// `write_value` as the answer goes out. The value is shared, so that a
// copy of the result writes the same text.
template <class Value, class WriteValue>
domain::StreamedJson streamed_result(std::string_view opening, Value value, std::size_t list_length,
                                     WriteValue write_value) {
  // Held by shared pointer, so copying the writer does not copy a long list, and the data lives as
  // long as the last copy that may still write it.
  auto held = std::make_shared<const Value>(std::move(value));
  // `opening` is captured as a view, not as text, so it must outlast the result; the callers here
  // pass string literals.
  domain::StreamedJson result{[held, opening, write_value](json::JsonTextAppender& out) {
    out.raw(opening);
    write_value(out, *held);
    // Closes the object that `opening` began, so `opening` must contain exactly one unclosed
    // brace.
    out.raw("}");
  }};
  result.list_length = list_length;
  return result;
}

}  // namespace

domain::StreamedJson vendors_result(std::vector<vendor_api::Vendor>&& vendors) {
  // Read in a statement of its own, because the vector is moved from in the call below and
  // argument order is not fixed.
  const std::size_t length = vendors.size();
  return streamed_result(
      R"({"vendors":)", std::move(vendors), length,
      [](json::JsonTextAppender& out, const std::vector<vendor_api::Vendor>& held) {
        json::write_records(out, held);
      });
}

domain::StreamedJson product_prices_result(product_api::CurrentDayProductPricesPageText&& page) {
  // The count comes from the page's `items`, not from its number of pieces, and is taken before
  // the page is moved.
  const std::size_t length = page.items;
  return streamed_result(
      R"({"product_prices":)", std::move(page), length,
      [](json::JsonTextAppender& out, const product_api::CurrentDayProductPricesPageText& held) {
        for (const std::string& piece : held.pieces) out.piece(piece);
      });
}

// Fills the result and leaves the error empty; `gateway_error_response` does the reverse, so a
// response made here carries exactly one of the two.
domain::RpcResponse success_response(json::JsonValue id, domain::RpcResult result) {
  return domain::RpcResponse{std::move(id), std::move(result), std::nullopt};
}

domain::RpcResponse gateway_error_response(json::JsonValue id, std::string message) {
  return domain::RpcResponse{std::move(id), std::nullopt,
                             domain::RpcError{domain::kServerErrorCode, std::move(message), {}}};
}

}  // namespace valmora::rpc_server::application
