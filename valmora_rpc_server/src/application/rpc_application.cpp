#include "valmora/rpc_server/application/rpc_application.hpp"

#include <memory>
#include <optional>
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

domain::StreamedJson vendors_result(std::vector<vendor_api::Vendor>&& vendors) {
  auto held = std::make_shared<const std::vector<vendor_api::Vendor>>(std::move(vendors));
  domain::StreamedJson result{[held](json::JsonTextAppender& out) {
    out.raw(R"({"vendors":)");
    json::write_records(out, *held);
    out.raw("}");
  }};
  result.list_length = held->size();
  return result;
}

domain::StreamedJson product_prices_result(product_api::CurrentDayProductPricesPageText&& page) {
  auto held = std::make_shared<const product_api::CurrentDayProductPricesPageText>(std::move(page));
  domain::StreamedJson result{[held](json::JsonTextAppender& out) {
    out.raw(R"({"product_prices":)");
    for (const std::string& piece : held->pieces) out.piece(piece);
    out.raw("}");
  }};
  result.list_length = held->items;
  return result;
}

domain::RpcResponse success_response(json::JsonValue id, domain::RpcResult result) {
  return domain::RpcResponse{std::move(id), std::move(result), std::nullopt};
}

domain::RpcResponse gateway_error_response(json::JsonValue id, std::string message) {
  return domain::RpcResponse{std::move(id), std::nullopt,
                             domain::RpcError{domain::kServerErrorCode, std::move(message), {}}};
}

}  // namespace valmora::rpc_server::application
