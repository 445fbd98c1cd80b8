/*
 * Answers the local price API's endpoints through httplib. The version and vendor bodies are
 * rendered once, when the routes are registered, while a price answer is computed per request from
 * its query parameters. The handlers pass their status and body to one function, which applies the
 * misbehaviour configured for that endpoint or sends them as they are. Bad queries, forced error
 * statuses, unknown paths and exceptions share one JSON error shape.
 */
#include "routes.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "catalogue.hpp"
#include "price_query.hpp"
#include "valmora/base/http_reason_phrase.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::local_price_api {

namespace {

using json::JsonArray;
using json::JsonObject;

constexpr const char* kJson = "application/json";
constexpr const char* kApiVersion = "3.4.1";

// The registered phrase of the status, else the class it falls in.
std::string reason_phrase(int status) {
  std::optional<std::string_view> standard;
  // The range test keeps the cast from wrapping: 65936 would otherwise become 400 and get its
  // phrase. A status without a registered phrase falls back to its class, so 599 gives "Server
  // Error".
  if (status >= 0 && status <= 0xFFFF) {
    standard = standard_reason_phrase(static_cast<std::uint16_t>(status));
  }
  return std::string(standard.value_or(status >= 500 ? "Server Error" : "Client Error"));
}

// An error body in the shape that common REST frameworks send.
std::string error_body(int status, const std::string& message, const std::string& path) {
  JsonObject object;
  object.insert_or_assign("status", status);
  object.insert_or_assign("error", reason_phrase(status));
  object.insert_or_assign("message", message);
  object.insert_or_assign("path", path);
  return json::to_json(object);
}

std::string version_body() {
  JsonObject object;
  object.insert_or_assign("version", kApiVersion);
  object.insert_or_assign("build", "local");
  return json::to_json(object);
}

std::string vendors_body() {
  const Catalogue& world = catalogue();
  JsonArray vendors;
  for (const Branch& branch : world.branches) {
    JsonObject address;
    address.insert_or_assign("city", branch.city);
    address.insert_or_assign("streetNumber", branch.street_number);
    JsonObject location;
    location.insert_or_assign("lat", branch.lat);
    location.insert_or_assign("lng", branch.lng);
    JsonObject vendor;
    vendor.insert_or_assign("branchId", branch.id);
    vendor.insert_or_assign("branchName", branch.name);
    // A branch refers to its company by index into the companies list, while clients are given the
    // company's id.
    vendor.insert_or_assign("companyId", world.companies[branch.company].id);
    vendor.insert_or_assign("address", std::move(address));
    vendor.insert_or_assign("location", std::move(location));
    // A branch without a phone gets no such key, rather than a null.
    if (branch.phone) vendor.insert_or_assign("phone", *branch.phone);
    vendors.emplace_back(std::move(vendor));
  }
  return json::to_json(vendors);
}

// Sends the head and half of `body`, then makes the server drop the
// connection: the client sees an answer cut short.
void answer_cut_short(httplib::Response& response, std::string body) {
  // The provider runs after the handler has returned, so the lambda must share ownership of the
  // text.
  auto shared = std::make_shared<std::string>(std::move(body));
  response.set_content_provider(shared->size(), kJson,
                                [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                  // The head announces the full size, but only half follows. For
                                  // 101 bytes the half is 50: the call at offset 0 sends bytes 0
                                  // to 49, and the call at offset 50 returns false, which makes
                                  // httplib give up the connection.
                                  const std::size_t half = shared->size() / 2;
                                  if (offset < half) {
                                    sink.write(shared->data() + offset, half - offset);
                                    return true;
                                  }
                                  return false;
                                });
}

// Answers with `status` and `body` unless the misbehaviour says otherwise.
void answer(const httplib::Request& request, httplib::Response& response,
            const Misbehaviour& misbehaviour, int status, const std::string& body) {
  if (misbehaviour.delay_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(misbehaviour.delay_ms));
  }
  // Tested after the delay and before the rest, so a cut can come late, and it wins over a forced
  // status.
  if (misbehaviour.close) {
    answer_cut_short(response, body);
    return;
  }
  if (misbehaviour.status) {
    response.status = *misbehaviour.status;
    // A forced 503 replaces the body with an error, while a forced 202 falls through and sends the
    // normal body. Either way not_json is ignored, as its branch is not reached.
    if (*misbehaviour.status >= 400) {
      response.set_content(
          error_body(*misbehaviour.status, "this answer was asked for with --status", request.path),
          kJson);
      return;
    }
  } else if (misbehaviour.not_json) {
    response.status = 200;
    response.set_content(
        "<html><head><title>Maintenance</title></head><body>The price service is down for "
        "maintenance.</body></html>\n",
        "text/html");
    return;
  } else {
    response.status = status;
  }
  response.set_content(body, kJson);
}

}  // namespace

void add_routes(httplib::Server& server,
                const std::array<Misbehaviour, kEndpointCount>& misbehaviour,
                const std::string& report_date) {
  // The fixed answers are made once; the catalogue is built before the
  // first connection, not on it.
  auto version = std::make_shared<const std::string>(version_body());
  auto vendors = std::make_shared<const std::string>(vendors_body());
  const Misbehaviour version_misbehaviour =
      misbehaviour[static_cast<std::size_t>(Endpoint::Version)];
  const Misbehaviour vendors_misbehaviour =
      misbehaviour[static_cast<std::size_t>(Endpoint::Vendors)];
  const Misbehaviour prices_misbehaviour = misbehaviour[static_cast<std::size_t>(Endpoint::Prices)];

  // The handlers outlive this call, so they capture copies: the misbehaviour and report date by
  // value, the fixed bodies by shared pointer.
  server.Get("/api/version", [=](const httplib::Request& request, httplib::Response& response) {
    answer(request, response, version_misbehaviour, 200, *version);
  });
  server.Get("/api/vendor-branch",
             [=](const httplib::Request& request, httplib::Response& response) {
               answer(request, response, vendors_misbehaviour, 200, *vendors);
             });
  server.Get("/api/product-prices/current-day", [=](const httplib::Request& request,
                                                    httplib::Response& response) {
    auto query = parse_price_query(request.params);
    // A rejected query also goes through answer(), so a forced 503 hides the 400.
    if (!query) {
      answer(request, response, prices_misbehaviour, 400,
             error_body(400, query.error(), request.path));
      return;
    }
    answer(request, response, prices_misbehaviour, 200, answer_price_query(*query, report_date));
  });

  // Unknown paths and methods get JSON errors too, as from a real service.
  server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
    // httplib also calls this for error statuses that the handlers above have set. Without this
    // test the 400 of a bad query would lose its explanation to "no such endpoint".
    if (!response.body.empty()) return;
    response.set_content(error_body(response.status, "no such endpoint", request.path), kJson);
  });
  server.set_exception_handler(
      [](const httplib::Request& request, httplib::Response& response, const std::exception_ptr&) {
        response.status = 500;
        response.set_content(error_body(500, "internal error", request.path), kJson);
      });
}

}  // namespace valmora::local_price_api
