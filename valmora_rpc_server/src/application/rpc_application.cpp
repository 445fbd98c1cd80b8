#include "valmora/rpc_server/application/rpc_application.hpp"

#include <optional>

namespace valmora::rpc_server::application {
namespace {

json::JsonValue object_with(std::string name, json::JsonValue value) {
  json::JsonObject object;
  object.insert_or_assign(std::move(name), std::move(value));
  return object;
}

}  // namespace

json::JsonValue version_result(std::string version) {
  return object_with("version", json::JsonValue(std::move(version)));
}

json::JsonValue vendors_result(std::vector<vendor_api::Vendor>&& vendors) {
  return object_with("vendors", vendor_api::to_json_value(std::move(vendors)));
}

domain::EncodedJson product_prices_result(const product_api::CurrentDayProductPricesPage& page) {
  domain::EncodedJson result;
  result.text = R"({"product_prices":)";
  product_api::write_json(result.text, page);
  result.text += '}';
  return result;
}

domain::RpcResponse success_response(json::JsonValue id, domain::RpcResult result) {
  return domain::RpcResponse{std::move(id), std::move(result), std::nullopt};
}

domain::RpcResponse gateway_error_response(json::JsonValue id, std::string message) {
  return domain::RpcResponse{std::move(id), std::nullopt,
                             domain::RpcError{domain::kServerErrorCode, std::move(message)}};
}

}  // namespace valmora::rpc_server::application
