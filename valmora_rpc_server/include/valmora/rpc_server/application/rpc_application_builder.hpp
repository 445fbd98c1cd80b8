#pragma once

#include <concepts>
#include <utility>

#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/ports/product_prices_gateway.hpp"
#include "valmora/rpc_server/ports/vendor_gateway.hpp"
#include "valmora/rpc_server/ports/version_gateway.hpp"

namespace valmora::rpc_server::application {

// Stands for a gateway that the builder has not been given yet.
struct NoGateway {};

// The application's three gateways, as far as the builder has them.
template <class VersionGatewayT, class VendorGatewayT, class ProductPricesGatewayT>
struct RpcGateways {
  VersionGatewayT version;
  VendorGatewayT vendor;
  ProductPricesGatewayT product_prices;
};

// RpcApplication<> is only the entry to the builder; RpcApplication with
// three gateways is the application (rpc_application.hpp).
template <class VersionGatewayT = NoGateway, class VendorGatewayT = NoGateway,
          class ProductPricesGatewayT = NoGateway>
class RpcApplication;
template <>
class RpcApplication<NoGateway, NoGateway, NoGateway>;

// Builds an RpcApplication in fixed stages: the version gateway, then the
// vendor gateway, then the prices gateway, then build(). The stage is the
// builder's type (which gateways it holds), so a step out of order, a second
// gateway of a kind, or build() before all three gateways are given does not
// compile. Every step consumes the builder and returns the next stage.
// build() may be given the words of the prices method's parameter errors
// (the JSON-RPC server's by default).
template <class VersionGatewayT = NoGateway, class VendorGatewayT = NoGateway,
          class ProductPricesGatewayT = NoGateway>
class RpcApplicationBuilder {
  static constexpr bool kHasVersion = !std::same_as<VersionGatewayT, NoGateway>;
  static constexpr bool kHasVendor = !std::same_as<VendorGatewayT, NoGateway>;
  static constexpr bool kHasProductPrices = !std::same_as<ProductPricesGatewayT, NoGateway>;

 public:
  template <ports::VersionGateway Gateway>
  requires(!kHasVersion && !kHasVendor && !kHasProductPrices)
      [[nodiscard]] RpcApplicationBuilder<Gateway> version_gateway(Gateway gateway) && {
    return RpcApplicationBuilder<Gateway>({std::move(gateway), NoGateway{}, NoGateway{}});
  }

  template <ports::VendorGateway Gateway>
  requires(kHasVersion && !kHasVendor && !kHasProductPrices)
      [[nodiscard]] RpcApplicationBuilder<VersionGatewayT, Gateway> vendor_gateway(
          Gateway gateway) && {
    return RpcApplicationBuilder<VersionGatewayT, Gateway>(
        {std::move(gateways_.version), std::move(gateway), NoGateway{}});
  }

  template <ports::ProductPricesGateway Gateway>
  requires(kHasVersion&& kHasVendor && !kHasProductPrices)
      [[nodiscard]] RpcApplicationBuilder<VersionGatewayT, VendorGatewayT,
                                          Gateway> product_prices_gateway(Gateway gateway) && {
    return RpcApplicationBuilder<VersionGatewayT, VendorGatewayT, Gateway>(
        {std::move(gateways_.version), std::move(gateways_.vendor), std::move(gateway)});
  }

  [[nodiscard]] RpcApplication<VersionGatewayT, VendorGatewayT, ProductPricesGatewayT> build(
      ParamsWords params_words = &json_rpc_message) &&
      requires(kHasVersion&& kHasVendor&& kHasProductPrices) {
    return RpcApplication<VersionGatewayT, VendorGatewayT, ProductPricesGatewayT>(
        std::move(gateways_), std::move(params_words));
  }

 private:
  // Only RpcApplication<>::builder() and the previous stage make builders, so
  // no stage can be had with gateways it was not given.
  template <class, class, class>
  friend class RpcApplicationBuilder;
  friend class RpcApplication<NoGateway, NoGateway, NoGateway>;

  using Gateways = RpcGateways<VersionGatewayT, VendorGatewayT, ProductPricesGatewayT>;

  explicit RpcApplicationBuilder(Gateways gateways) : gateways_(std::move(gateways)) {}

  Gateways gateways_;
};

}  // namespace valmora::rpc_server::application
