#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/protocol_era.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::mcp_server {

// Besides the tools, the branch list serves as a resource a host can attach,
// and a prompt helps a person start, with completion of its city argument
// from the branch list. The resource and the completion GET the branch list
// as a call of vendor_get does: these are the answers made from its
// response.

// The one resource: the branch list, the same text as vendor_get's result.
inline constexpr std::string_view kBranchListUri = "valmora://vendor-branches";
// How long a read of the branch list may be kept: branches change rarely.
inline constexpr std::uint64_t kBranchListTtlMs = 300'000;
// How long completion keeps the cities of the last branch list: it is asked
// once per keystroke.
inline constexpr std::chrono::seconds kCityCacheTime{10};
// The most values one completion answer carries.
inline constexpr std::size_t kMostCompletionValues = 100;

inline constexpr std::string_view kPromptName = "cheapest_today";

// -32002: a resource URI that names nothing, in the legacy revisions (the
// modern one says -32602).
inline constexpr std::int32_t kLegacyResourceNotFoundCode = -32002;
// -32603: the branch list could not be had.
inline constexpr std::int32_t kInternalErrorCode = -32603;

// resources/list, prompts/list: fixed results.
json::JsonValue resources_list_result();
json::JsonValue prompts_list_result();

// The error for a resources/read of a URI other than the branch list's.
rpc_server::domain::RpcResponse unknown_resource(json::JsonValue id, std::string_view uri, Era era);

// prompts/get: the prompt's messages, or -32602 for another name or a
// missing `product` (`arguments` is the request's member, or null).
rpc_server::domain::RpcResponse prompt_answer(json::JsonValue id, std::string_view name,
                                              const json::JsonValue* arguments);

// The answer to resources/read made from the application's response to
// vendor.get: the branch list's text, or -32603 with the source's message.
rpc_server::domain::RpcResponse branch_list_resource_answer(
    rpc_server::domain::RpcResponse vendors);

// The cities of the branch list in the application's response to
// vendor.get: each once, sorted; nothing when the list could not be had
// (`message` then says why).
std::optional<std::vector<std::string>> cities_of(const rpc_server::domain::RpcResponse& vendors,
                                                  std::string& message);

// completion/complete of the prompt's `city` argument: the cities that
// start with `prefix`, whatever the case.
rpc_server::domain::RpcResponse city_completion(json::JsonValue id,
                                                const std::vector<std::string>& cities,
                                                std::string_view prefix);
// The same with no values, for an argument that has none to offer.
rpc_server::domain::RpcResponse empty_completion(json::JsonValue id);

// The cities of the last branch list, kept for completions asked one
// keystroke after another.
struct CityCache {
  std::vector<std::string> cities;
  std::chrono::steady_clock::time_point had{};
  bool filled = false;

  bool fresh(std::chrono::steady_clock::time_point now) const {
    return filled && now - had < kCityCacheTime;
  }
};

// The answer to a resources/read of the branch list (`use` Resource) or a
// completion of the prompt's city (CityCompletion, for `city_prefix`) made
// from the application's response to vendor.get, written for `era`; a
// completion fills `cache`.
enum class BranchListUse { Resource, CityCompletion };
rpc_server::domain::RpcResponse branch_list_answer(BranchListUse use, std::string_view city_prefix,
                                                   Era era, rpc_server::domain::RpcResponse vendors,
                                                   CityCache& cache);

}  // namespace valmora::mcp_server
