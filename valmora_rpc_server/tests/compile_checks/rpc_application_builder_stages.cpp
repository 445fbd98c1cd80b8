// Compiled, never run: builds an application through the staged builder.
// BUILDER_CASE_complete must compile; every other case changes one step and
// must not.
#include "valmora/rpc_server/application/rpc_application.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"

namespace {

using valmora::rpc_server::application::RpcApplication;

namespace ports = valmora::rpc_server::ports;

// The methods of these gateways are declared without a body, which is enough because the unit is
// only compiled. What counts is their signatures.
struct VersionGateway {
  ports::VersionFetch fetch_version() const;
};

// Offers fetch_vendor() and no fetch_version(), which the wrong-kind case below relies on.
struct VendorGateway {
  ports::VendorFetch fetch_vendor() const;
};

struct ProductPricesGateway {
  ports::ProductPricesFetch fetch_current_day_product_prices(
      const valmora::product_api::ProductPricesCurrentDayQuery& query) const;
};

// The preprocessor keeps one branch, chosen by the macro that the build defines. Nothing calls the
// function, hence the attribute.
[[maybe_unused]] void build_application() {
#if defined(BUILDER_CASE_complete)
  // The reference chain: each other case is this one with a single step left out, moved, repeated
  // or given the wrong gateway.
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
  static_assert(ports::RpcRequestHandler<decltype(application)>);
#elif defined(BUILDER_CASE_missing_version)
  // Must fail at its first step, as the empty builder takes no vendor gateway.
  auto application = RpcApplication<>::builder()
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_missing_vendor)
  // The product prices step must not be open straight after the version gateway.
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_missing_product_prices)
  // Every step given is valid, so build() itself has to refuse.
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .vendor_gateway(VendorGateway{})
                         .build();
#elif defined(BUILDER_CASE_vendor_first)
  // All three gateways are present, and only their order is wrong.
  auto application = RpcApplication<>::builder()
                         .vendor_gateway(VendorGateway{})
                         .version_gateway(VersionGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_version_twice)
  // The repeated step must be refused even though nothing is missing.
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .version_gateway(VersionGateway{})
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_wrong_gateway_kind)
  // Order and number of steps are right, so only a check of the gateway's type can refuse this.
  auto application = RpcApplication<>::builder()
                         .version_gateway(VendorGateway{})
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#else
#error "no BUILDER_CASE_ given"
#endif
  (void)application;
}

}  // namespace
