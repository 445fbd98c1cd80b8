#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "command_line.hpp"
#include "valmora/base/heap_tuning.hpp"
#include "valmora/product_api/adapters/out/http/product_price.hpp"
#include "valmora/product_api/application/get_current_day_product_prices_use_case.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"
#include "valmora/rpc_server/adapters/product_prices_api_gateway.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/adapters/vendor_gateway.hpp"
#include "valmora/rpc_server/adapters/version_api_gateway.hpp"
#include "valmora/rpc_server/application/rpc_application.hpp"
#include "valmora/rpc_server/process_error.hpp"
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"
#include "valmora/vendor_api/application/get_vendors_use_case.hpp"
#include "valmora/version_api/adapters/http/http_version_source.hpp"
#include "valmora/version_api/application/get_version_use_case.hpp"

namespace {

namespace adapters = valmora::rpc_server::adapters;
using valmora::Result;
using valmora::rpc_server::ProcessError;

// Reads the configuration, wires sources, use cases, gateways and the
// application once, then serves standard input until it ends. Everything
// built here is released when this returns.
Result<void, ProcessError> serve() {
  // The configuration is read before any input, so a bad variable ends the
  // process with nothing read and nothing answered.
  auto configured = adapters::RpcServerConfig::from_env();
  if (!configured) return valmora::fail(std::move(configured).error());
  adapters::RpcServerConfig& config = configured.value();

  // Each source gets its own copy of the web client; the copies share one
  // HTTP client and its connections.
  adapters::VersionApiGateway version_gateway(valmora::version_api::GetVersionUseCase(
      valmora::version_api::HttpVersionSource(config.web_client, std::move(config.version_path))));
  adapters::VendorApiGateway vendor_gateway(valmora::vendor_api::GetVendorsUseCase(
      valmora::vendor_api::HttpVendorSource(config.web_client, std::move(config.vendor_path))));
  adapters::ProductPricesApiGateway product_prices_gateway(
      valmora::product_api::GetCurrentDayProductPricesUseCase(
          valmora::product_api::HttpProductPriceSource(
              config.web_client, std::move(config.product_prices_current_day_path))));

  auto application = valmora::rpc_server::application::RpcApplication<>::builder()
                         .version_gateway(std::move(version_gateway))
                         .vendor_gateway(std::move(vendor_gateway))
                         .product_prices_gateway(std::move(product_prices_gateway))
                         .build();
  return adapters::run_stdio(std::move(application), config.max_concurrent_requests);
}

int report(const ProcessError& error) {
  const std::string text = valmora::rpc_server::render_error_report(error);
  // Nothing is left to do when even the report cannot be written.
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
  return 1;
}

}  // namespace

// The environment is the whole configuration: only --help and --version are
// looked at, and every other argument is ignored.
int main(int argc, char** argv) {
  // A closed standard output must show up as a write error, not kill us.
  (void)std::signal(SIGPIPE, SIG_IGN);
  if (const auto request = valmora::rpc_server::find_info_request(argc, argv)) {
    return valmora::rpc_server::print_info(*request);
  }
  valmora::tune_heap_for_large_answers();
  try {
    auto served = serve();
    if (!served) return report(served.error());
    return 0;
  } catch (const std::exception& exception) {
    // Only allocation failures can get here; end with a report, not an abort.
    return report(ProcessError{exception.what(), std::nullopt});
  }
}
