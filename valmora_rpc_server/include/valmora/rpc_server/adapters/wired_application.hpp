#pragma once

#include <cstddef>
#include <utility>

#include "valmora/product_api/adapters/out/http/product_price.hpp"
#include "valmora/product_api/application/get_current_day_product_prices_use_case.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"
#include "valmora/rpc_server/adapters/product_prices_api_gateway.hpp"
#include "valmora/rpc_server/adapters/vendor_gateway.hpp"
#include "valmora/rpc_server/adapters/version_api_gateway.hpp"
#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/application/rpc_application.hpp"
#include "valmora/rpc_server/process_error.hpp"
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"
#include "valmora/vendor_api/application/get_vendors_use_case.hpp"
#include "valmora/version_api/adapters/http/http_version_source.hpp"
#include "valmora/version_api/application/get_version_use_case.hpp"

namespace valmora::rpc_server::adapters {

// The gateways over the price API's three HTTP sources, wired once from the
// configuration: sources, use cases, then gateways, which word their
// sources' failures with `words`. The endpoint paths are moved out of
// `config`. Each source gets its own copy of the web client; the copies
// share one HTTP client and its connections.
inline auto wire_gateways(RpcServerConfig& config, const application::SourceWords& words =
                                                       &application::json_rpc_source_message) {
  struct Gateways {
    VersionApiGateway<version_api::GetVersionUseCase<version_api::HttpVersionSource>> version;
    VendorApiGateway<vendor_api::GetVendorsUseCase<vendor_api::HttpVendorSource>> vendor;
    ProductPricesApiGateway<
        product_api::GetCurrentDayProductPricesUseCase<product_api::HttpProductPriceSource>>
        product_prices;
  };
  return Gateways{
      VersionApiGateway(version_api::GetVersionUseCase(version_api::HttpVersionSource(
                            config.web_client, std::move(config.version_path))),
                        words),
      VendorApiGateway(vendor_api::GetVendorsUseCase(vendor_api::HttpVendorSource(
                           config.web_client, std::move(config.vendor_path))),
                       words),
      ProductPricesApiGateway(
          product_api::GetCurrentDayProductPricesUseCase(product_api::HttpProductPriceSource(
              config.web_client, std::move(config.product_prices_current_day_path))),
          words),
  };
}

// The application over those gateways, its failures worded with `words`.
inline auto wire_application(RpcServerConfig& config, application::FailureWords words = {}) {
  auto gateways = wire_gateways(config, words.source);
  return application::RpcApplication<>::builder()
      .version_gateway(std::move(gateways.version))
      .vendor_gateway(std::move(gateways.vendor))
      .product_prices_gateway(std::move(gateways.product_prices))
      .build(std::move(words.params));
}

// Reads the configuration from `environment`, wires the application with
// the failure words that `words_for(config)` gives and serves with
// `run(application, max_concurrent_requests)`. The configuration is read
// before any input, so a bad variable ends the process with nothing read and
// nothing answered. Everything built here is released when this returns.
template <class Run, class WordsFor>
Result<void, ProcessError> serve_from_environment(const Environment& environment, Run run,
                                                  WordsFor words_for) {
  auto configured = RpcServerConfig::from_environment(environment);
  if (!configured) return fail(std::move(configured).error());
  RpcServerConfig& config = configured.value();
  application::FailureWords words = words_for(std::as_const(config));
  return run(wire_application(config, std::move(words)),
             static_cast<std::size_t>(config.max_concurrent_requests));
}

// The same with the JSON-RPC server's words.
template <class Run>
Result<void, ProcessError> serve_from_environment(const Environment& environment, Run run) {
  return serve_from_environment(environment, std::move(run),
                                [](const RpcServerConfig&) { return application::FailureWords{}; });
}

}  // namespace valmora::rpc_server::adapters
