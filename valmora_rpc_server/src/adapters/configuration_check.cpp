/*
 * Tries a server configuration out by making real requests with it. The environment is turned into
 * settings and gateways, then the version, the vendor list and one page of prices are fetched
 * strictly one after another, each leaving its outcome in its own entry. The vendor list supplies
 * the branch that the prices request needs. Unusable settings fail the whole call, while a failed
 * fetch is only noted in the result.
 */
#include "valmora/rpc_server/adapters/configuration_check.hpp"

#include <array>
#include <utility>

#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/rpc_server/adapters/check_report.hpp"
#include "valmora/rpc_server/adapters/wired_application.hpp"

namespace valmora::rpc_server::adapters {

namespace {

// Runs `fetch` with its exchange report kept in `check`, and notes whether
// it worked: `describe` tells what a value decoded to, a failure gives the
// message the server would answer with.
template <class Fetch, class Describe>
auto run_check(EndpointCheck& check, web_client::ExchangeReport& last_exchange, Fetch fetch,
               Describe describe) {
  // Cleared first, so that a fetch ending without an exchange report does not show the one of the
  // endpoint before it.
  last_exchange = web_client::ExchangeReport();
  // Waiting here ends one fetch before the next begins, which lets the checks share a single
  // `last_exchange`.
  auto outcome = fetch().wait();
  check.exchange = last_exchange;
  check.worked = static_cast<bool>(outcome);
  check.outcome = outcome ? describe(outcome.value()) : outcome.error();
  return outcome;
}

std::string quoted(std::string_view text) {
  std::string out;
  json::write_json_string(out, text);
  return out;
}

}  // namespace

Result<ConfigurationCheck, ProcessError> check_configuration(const Environment& environment) {
  auto configured = RpcServerConfig::from_environment(environment);
  if (!configured) return fail(std::move(configured).error());
  RpcServerConfig& config = configured.value();

  web_client::ExchangeReport last_exchange;
  // Set before the gateways are wired from this config. Each report overwrites the last, so a
  // fetch that makes several exchanges keeps the final one.
  config.web_client.inspect_exchanges(
      [&last_exchange](const web_client::ExchangeReport& report) { last_exchange = report; });
  ConfigurationCheck result;
  result.report = settings_section(config.web_client.settings_report());
  const auto gateways = wire_gateways(config);

  std::array<EndpointCheck, 3> checks{};
  checks[0].name = "version";
  checks[1].name = "vendors";
  checks[2].name = "prices";
  (void)run_check(
      checks[0], last_exchange, [&] { return gateways.version.fetch_version(); },
      [](const std::string& version) { return "version " + quoted(version); });
  const auto vendors = run_check(
      checks[1], last_exchange, [&] { return gateways.vendor.fetch_vendor(); },
      [](const std::vector<vendor_api::Vendor>& list) {
        // One vendor gives `1 branch; the first, "B1" ("North"), is asked for its prices`; an
        // empty list gives just `0 branches`.
        std::string text =
            std::to_string(list.size()) + (list.size() == 1 ? " branch" : " branches");
        if (!list.empty()) {
          text += "; the first, " + quoted(list.front().branch_id) + " (" +
                  quoted(list.front().branch_name) + "), is asked for its prices";
        }
        return text;
      });
  if (!vendors) {
    checks[2].not_made = "the vendor list failed, so no branch is known to ask for";
  } else if (vendors.value().empty()) {
    checks[2].not_made = "the vendor list is empty, so no branch is known to ask for";
  } else {
    // The first branch and a size of one keep the trial request small.
    const auto query = product_api::ProductPricesCurrentDayQuery::builder()
                           .branch_ids(std::vector<std::string>{vendors.value().front().branch_id})
                           .size(1)
                           .build();
    (void)run_check(
        checks[2], last_exchange,
        [&] { return gateways.product_prices.fetch_current_day_product_prices(query); },
        [](const product_api::CurrentDayProductPricesPageText& page) {
          return "a page, " + std::to_string(page.size()) + " bytes of answer text";
        });
  }
  for (const EndpointCheck& check : checks) result.report += endpoint_section(check);
  result.report += closing_line(checks);
  // A prices request that was not made counts against the whole check, just as a failed one does.
  result.worked = checks[0].worked && checks[1].worked && checks[2].worked;
  return result;
}

}  // namespace valmora::rpc_server::adapters
