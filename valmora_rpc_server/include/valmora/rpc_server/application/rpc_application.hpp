#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/json/json_value.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"
#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/application/product_prices_current_day_params.hpp"
#include "valmora/rpc_server/application/rpc_application_builder.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/rpc_server/ports/product_prices_gateway.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"
#include "valmora/rpc_server/ports/vendor_gateway.hpp"
#include "valmora/rpc_server/ports/version_gateway.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"

namespace valmora::rpc_server::application {

inline constexpr std::string_view kVersionGetMethod = "version.get";
inline constexpr std::string_view kVendorGetMethod = "vendor.get";
inline constexpr std::string_view kProductPricesCurrentDayGetMethod =
    "product-prices.current-day.get";

// The results of the three methods: an object with one member each, written
// straight to text (the same JSON as their value trees, at a fraction of the
// time and memory).
domain::EncodedJson version_result(std::string version);
// A vendor list is written from its records, and a page of prices from its
// text piece by piece, as the answer goes out: neither is copied again into
// the answer.
domain::StreamedJson vendors_result(std::vector<vendor_api::Vendor>&& vendors);
domain::StreamedJson product_prices_result(product_api::CurrentDayProductPricesPageText&& page);

domain::RpcResponse success_response(json::JsonValue id, domain::RpcResult result);
// -32000 with a gateway's message, unchanged.
domain::RpcResponse gateway_error_response(json::JsonValue id, std::string message);

// The entry to the builder: RpcApplication<>::builder().version_gateway(..)
// .vendor_gateway(..).product_prices_gateway(..).build().
template <>
class RpcApplication<NoGateway, NoGateway, NoGateway> {
 public:
  [[nodiscard]] static RpcApplicationBuilder<> builder() {
    return RpcApplicationBuilder<>({NoGateway{}, NoGateway{}, NoGateway{}});
  }
};

// The request handler of the server: matches the method name exactly, checks
// the parameters of the prices method, calls the one gateway of the method
// and turns its outcome into the response. It holds its gateways and the
// words of its parameter errors and nothing else, so no request leaves a
// trace for the next one.
template <ports::VersionGateway VersionGatewayT, ports::VendorGateway VendorGatewayT,
          ports::ProductPricesGateway ProductPricesGatewayT>
class RpcApplication<VersionGatewayT, VendorGatewayT, ProductPricesGatewayT> {
 public:
  // The response, now or after the method's GET; every outcome, failures
  // included, is the one response, and nothing is thrown.
  ports::RpcResponseFetch start_request(domain::RpcRequest request) const {
    json::JsonValue id = std::move(request.id);
    if (request.method == kVersionGetMethod) {
      return gateways_.version.fetch_version().then(
          [id = std::move(id)](Result<std::string, std::string> version) mutable {
            if (!version) return gateway_error_response(std::move(id), std::move(version).error());
            return success_response(std::move(id), version_result(std::move(version).value()));
          });
    }
    if (request.method == kVendorGetMethod) {
      return gateways_.vendor.fetch_vendor().then(
          [id = std::move(id)](
              Result<std::vector<vendor_api::Vendor>, std::string> vendors) mutable {
            if (!vendors) return gateway_error_response(std::move(id), std::move(vendors).error());
            return success_response(std::move(id), vendors_result(std::move(vendors).value()));
          });
    }
    if (request.method == kProductPricesCurrentDayGetMethod) {
      // A request that fails a check never reaches the gateway.
      auto query = check_product_prices_params(request.params);
      if (!query) {
        return ports::RpcResponseFetch::ready(
            domain::RpcResponse::invalid_params(std::move(id), params_words_(query.error())));
      }
      // Items are trimmed to the named fields as the page's text is read.
      query->item_fields = std::move(request.item_fields);
      return gateways_.product_prices.fetch_current_day_product_prices(query.value())
          .then(
              [id = std::move(id)](
                  Result<product_api::CurrentDayProductPricesPageText, std::string> page) mutable {
                if (!page) return gateway_error_response(std::move(id), std::move(page).error());
                return success_response(std::move(id),
                                        product_prices_result(std::move(page).value()));
              });
    }
    return ports::RpcResponseFetch::ready(domain::RpcResponse::method_not_found(std::move(id)));
  }

  // start_request(), waited for.
  domain::RpcResponse handle_request(domain::RpcRequest request) const {
    return start_request(std::move(request)).wait();
  }

 private:
  friend class RpcApplicationBuilder<VersionGatewayT, VendorGatewayT, ProductPricesGatewayT>;

  using Gateways = RpcGateways<VersionGatewayT, VendorGatewayT, ProductPricesGatewayT>;

  RpcApplication(Gateways gateways, ParamsWords params_words)
      : gateways_(std::move(gateways)), params_words_(std::move(params_words)) {}

  Gateways gateways_;
  ParamsWords params_words_;
};

}  // namespace valmora::rpc_server::application
