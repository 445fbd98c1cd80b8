/*
 * Puts the vendor list to uses beyond the tool call: a resource that holds the whole list, and
 * completion of city names for a prompt that finds the cheapest product. The listing functions and
 * the prompt answer need no vendor data. Reading the resource and completing a city start from a
 * vendor response that the caller passes to branch_list_answer, which turns it into a resource or
 * into a sorted city list. That city list is also left in the caller's cache.
 */
#include "valmora/mcp_server/vendor_list_uses.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "valmora/base/ascii.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/tool_result.hpp"

namespace valmora::mcp_server {

namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;
using rpc_server::domain::RpcError;
using rpc_server::domain::RpcResponse;

// Shared by prompts_list_result and prompt_answer, so that the listing and the prompt itself
// describe it alike.
constexpr std::string_view kPromptDescription =
    "Find where a product costs the least today, at every branch or at the branches of one "
    "city.";

JsonObject prompt_argument(std::string_view name, std::string_view description, bool required) {
  JsonObject argument;
  argument.insert_or_assign("name", JsonValue(name));
  argument.insert_or_assign("description", JsonValue(description));
  argument.insert_or_assign("required", JsonValue(required));
  return argument;
}

// The text of an argument given as a string, or nothing.
std::optional<std::string> text_argument(const JsonValue* arguments, std::string_view name) {
  // Missing, empty and non-text arguments all come out as nothing. For prompt_answer this means
  // that an empty city asks about every branch, while an empty product is refused.
  if (arguments == nullptr || !arguments->is_object()) return std::nullopt;
  const JsonValue* value = arguments->as_object().find(name);
  if (value == nullptr || !value->is_string() || value->as_string().empty()) return std::nullopt;
  return value->as_string();
}

// What the model is asked to do. The price service has no product search,
// so the model itself decides which items are the product.
std::string prompt_text(const std::string& product, const std::optional<std::string>& city) {
  // Written as a JSON string so that quotes and line breaks in the argument are escaped and the
  // product's words stay visibly apart from the instructions: Butter "extra" becomes "Butter
  // \"extra\"".
  std::string quoted_product;
  json::write_json_string(quoted_product, product);
  std::string text = "Find where " + quoted_product + " costs the least today";
  if (city) {
    std::string quoted_city;
    json::write_json_string(quoted_city, *city);
    text += " in " + quoted_city;
  }
  text +=
      ".\n"
      "1. Call vendor_get and take the branch_id of each branch";
  // The city narrows step 1 only; the later steps work on whichever branch ids that step has
  // picked, so they read the same with or without it.
  if (city) text += " whose address.city is that city (compare without regard to case)";
  // Pages count from 0, so with size 50 and a count of 120 the items lie on pages 0, 1 and 2. The
  // ascending price order is what lets the model stop early: later pages cannot hold a lower price
  // by that order.
  text +=
      ".\n"
      "2. Call product_prices_current_day_get with those branchIds, orderBy \"price\", "
      "sortOrder \"asc\", onlyInMyBranches true, size 50 and fields [\"ean\", "
      "\"productDetails.productName\", \"prices.price\", \"prices.promoPrice\"]. count says how "
      "many items match; ask for page 1, 2 and so on while the items you have seen are fewer, "
      "or until the prices exceed those of the matches you already have.\n"
      "3. The price service cannot search for a product: decide yourself, from "
      "productDetails.productName, which items are " +
      quoted_product +
      ", and leave out the rest.\n"
      "4. Answer with the cheapest matching items: the product's name, its price (the "
      "promoPrice where there is one, saying that it is a promotion), and the branch's name "
      "and address from vendor_get. If nothing matches, say so.";
  return text;
}

// `data` is JSON text, not plain text: unknown_resource passes a finished object in it. Left out,
// it is the empty string.
RpcResponse error(JsonValue id, std::int32_t code, std::string message, std::string data = {}) {
  return RpcResponse{std::move(id), std::nullopt,
                     RpcError{code, std::move(message), std::move(data)}};
}

}  // namespace

// The uri listed here is the same constant that branch_list_resource_answer puts into its contents
// and that unknown_resource names as the one resource.
JsonValue resources_list_result() {
  JsonObject resource;
  resource.insert_or_assign("uri", JsonValue(kBranchListUri));
  resource.insert_or_assign("name", JsonValue("vendor-branches"));
  resource.insert_or_assign("title", JsonValue("Vendor branches (shops)"));
  resource.insert_or_assign(
      "description",
      JsonValue("Every vendor branch (shop) of the retail price service, as vendor_get gives "
                "them: branch_id, branch_name, company_id, address and location. The branch_id "
                "values are what product_prices_current_day_get takes in branchIds."));
  resource.insert_or_assign("mimeType", JsonValue("application/json"));
  JsonObject result;
  result.insert_or_assign("resources", JsonValue(JsonArray{JsonValue(std::move(resource))}));
  return {std::move(result)};
}

// The required flags have to agree with prompt_answer, which refuses a call without product but
// accepts one without city.
JsonValue prompts_list_result() {
  JsonArray arguments;
  arguments.emplace_back(prompt_argument(
      "product",
      "What to look for, in the words that product names use (milk, Vollmilch, Butter 250 g)",
      true));
  arguments.emplace_back(prompt_argument(
      "city",
      "A city whose branches to compare (vendor_get lists them); every branch when left out",
      false));
  JsonObject prompt;
  prompt.insert_or_assign("name", JsonValue(kPromptName));
  prompt.insert_or_assign("title", JsonValue("Cheapest today"));
  prompt.insert_or_assign("description", JsonValue(kPromptDescription));
  prompt.insert_or_assign("arguments", JsonValue(std::move(arguments)));
  JsonObject result;
  result.insert_or_assign("prompts", JsonValue(JsonArray{JsonValue(std::move(prompt))}));
  return {std::move(result)};
}

RpcResponse unknown_resource(JsonValue id, std::string_view uri, Era era) {
  // The object is put together as text, so the uri goes through the JSON writer; a quote in it
  // would otherwise end the string early. The message further down is plain text and takes the uri
  // as it is.
  std::string data = R"({"uri":)";
  json::write_json_string(data, uri);
  data += '}';
  // The code depends on the protocol era: modern clients get the general code for invalid params,
  // others the legacy code for a resource that was not found.
  const std::int32_t code =
      era == Era::Modern ? rpc_server::domain::kInvalidParamsCode : kLegacyResourceNotFoundCode;
  std::string message = "Resource not found: ";
  message += uri;
  message += "; the one resource is ";
  message += kBranchListUri;
  return error(std::move(id), code, std::move(message), std::move(data));
}

RpcResponse prompt_answer(JsonValue id, std::string_view name, const JsonValue* arguments) {
  // The name is checked before the arguments, so a caller of an unknown prompt is told so and not
  // asked for a product.
  if (name != kPromptName) {
    return RpcResponse::invalid_params(
        std::move(id),
        "Unknown prompt: " + std::string(name) + "; the one prompt is " + std::string(kPromptName));
  }
  const std::optional<std::string> product = text_argument(arguments, "product");
  if (!product) {
    return RpcResponse::invalid_params(
        std::move(id), "Invalid params: cheapest_today needs the argument product, a text");
  }
  JsonObject content;
  content.insert_or_assign("type", JsonValue("text"));
  content.insert_or_assign("text",
                           JsonValue(prompt_text(*product, text_argument(arguments, "city"))));
  JsonObject message;
  // The text is given as a message from the user, so the model takes it as the request to carry
  // out.
  message.insert_or_assign("role", JsonValue("user"));
  message.insert_or_assign("content", JsonValue(std::move(content)));
  JsonObject result;
  result.insert_or_assign("description", JsonValue(kPromptDescription));
  result.insert_or_assign("messages", JsonValue(JsonArray{JsonValue(std::move(message))}));
  return RpcResponse{std::move(id), JsonValue(std::move(result)), std::nullopt};
}

RpcResponse branch_list_resource_answer(RpcResponse vendors) {
  // A failed vendor call keeps its id and message, but its own code is replaced by the internal
  // error code; branch_list_answer does the same for completions.
  if (vendors.error || !vendors.result) {
    return error(std::move(vendors.id), kInternalErrorCode,
                 vendors.error ? std::move(vendors.error->message) : std::string());
  }
  JsonObject content;
  content.insert_or_assign("uri", JsonValue(kBranchListUri));
  content.insert_or_assign("mimeType", JsonValue("application/json"));
  // The vendor list becomes a text that holds JSON, not a nested object: a client has to parse
  // `text` once more to reach the branches.
  content.insert_or_assign("text", JsonValue(result_json(*vendors.result)));
  JsonObject result;
  result.insert_or_assign("contents", JsonValue(JsonArray{JsonValue(std::move(content))}));
  return RpcResponse{std::move(vendors.id), JsonValue(std::move(result)), std::nullopt};
}

// Nothing is returned, and `message` set, only when the vendor call itself failed. A result that
// does not parse or has no vendors list gives an empty list of cities instead.
std::optional<std::vector<std::string>> cities_of(const RpcResponse& vendors,
                                                  std::string& message) {
  if (vendors.error || !vendors.result) {
    message = vendors.error ? vendors.error->message : std::string();
    return std::nullopt;
  }
  // Going through text lets one reader serve every form a result can have, a value, encoded text
  // or a stream.
  auto parsed = json::parse_json(result_json(*vendors.result));
  // The set drops duplicates and sorts by bytes: branches in Wien, Graz and Wien give Graz, Wien.
  // Spellings that differ in case stay separate entries.
  std::set<std::string> cities;
  const JsonValue* list =
      parsed && parsed.value().is_object() ? parsed.value().as_object().find("vendors") : nullptr;
  if (list != nullptr && list->is_array()) {
    for (const JsonValue& vendor : list->as_array()) {
      const JsonValue* address = vendor.is_object() ? vendor.as_object().find("address") : nullptr;
      const JsonValue* city =
          address != nullptr && address->is_object() ? address->as_object().find("city") : nullptr;
      // Vendors without a usable city are passed over, so one incomplete entry does not spoil the
      // completion.
      if (city != nullptr && city->is_string() && !city->as_string().empty()) {
        cities.insert(city->as_string());
      }
    }
  }
  return std::vector<std::string>(cities.begin(), cities.end());
}

RpcResponse city_completion(JsonValue id, const std::vector<std::string>& cities,
                            std::string_view prefix) {
  JsonArray values;
  std::size_t matching = 0;
  for (const std::string& city : cities) {
    if (!ascii::starts_with_ignoring_case(city, prefix)) continue;
    // Counted before the limit is applied, so that total covers the matches that are not sent as
    // well.
    ++matching;
    if (values.size() < kMostCompletionValues) values.emplace_back(city);
  }
  JsonObject completion;
  // Compares with the size of `values`, so it has to be worked out before the list is moved into
  // the completion below. It is true exactly when the limit cut something off.
  completion.insert_or_assign("hasMore", JsonValue(matching > values.size()));
  completion.insert_or_assign("total", JsonValue(static_cast<std::uint64_t>(matching)));
  completion.insert_or_assign("values", JsonValue(std::move(values)));
  JsonObject result;
  result.insert_or_assign("completion", JsonValue(std::move(completion)));
  return RpcResponse{std::move(id), JsonValue(std::move(result)), std::nullopt};
}

// Takes `vendors` over and answers under its id. `cache` is written only when cities are asked for
// and the vendor call succeeded; a failure leaves the earlier entry in place.
RpcResponse branch_list_answer(BranchListUse use, std::string_view city_prefix, Era era,
                               RpcResponse vendors, CityCache& cache) {
  if (use == BranchListUse::Resource) {
    RpcResponse answer = branch_list_resource_answer(std::move(vendors));
    // Only a successful answer to a modern client gets the time to live; an error is passed on
    // without one.
    if (era == Era::Modern && answer.result) {
      answer.result = modern_cacheable_result(std::move(*answer.result), kBranchListTtlMs);
    }
    return answer;
  }
  std::string message;
  // Reads `vendors` without moving from it, so its id is still there for either answer below.
  std::optional<std::vector<std::string>> cities = cities_of(vendors, message);
  if (!cities) return error(std::move(vendors.id), kInternalErrorCode, std::move(message));
  // Stamped with the steady clock, so that the entry's age does not jump when the system time is
  // set.
  cache = CityCache{std::move(*cities), std::chrono::steady_clock::now(), true};
  // Reads the list from the cache because `cities` has just been moved into it.
  return for_era(city_completion(std::move(vendors.id), cache.cities, city_prefix), era);
}

// An empty list of cities yields a well-formed completion with no values, total 0 and hasMore
// false, without any vendor data.
RpcResponse empty_completion(JsonValue id) { return city_completion(std::move(id), {}, ""); }

}  // namespace valmora::mcp_server
