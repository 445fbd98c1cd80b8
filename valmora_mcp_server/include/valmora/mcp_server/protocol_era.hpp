#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/json/json_value.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::mcp_server {

// The revision that carries its version in every request's `_meta`, and
// the ones before it, which agree on one through `initialize`.
inline constexpr std::string_view kModernProtocolVersion = "2026-07-28";
// The versions `initialize` agrees on, newest first. A client that asks for
// one of them gets it; any other ask (2026-07-28 included) gets the newest.
inline constexpr std::array<std::string_view, 4> kLegacyProtocolVersions{
    "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

inline constexpr std::string_view kProtocolVersionKey = "io.modelcontextprotocol/protocolVersion";
inline constexpr std::string_view kClientCapabilitiesKey =
    "io.modelcontextprotocol/clientCapabilities";
inline constexpr std::string_view kServerInfoKey = "io.modelcontextprotocol/serverInfo";

// -32022: a request's `_meta` names a version this server does not speak.
inline constexpr std::int32_t kUnsupportedProtocolVersionCode = -32022;

// How long the fixed lists (the tools, the prompts, the resources, what
// discovery says) may be kept: they change only with the program.
inline constexpr std::uint64_t kFixedListTtlMs = 3'600'000;

// What one stdio process has agreed on: nothing at first, a legacy version
// once `initialize` was answered. A modern request needs no agreement.
struct McpSession {
  std::string legacy_version;  // empty before initialize

  bool initialized() const { return !legacy_version.empty(); }
};

// Which revision a request is served under.
enum class Era { Legacy, Modern };

// The name, title and version of this server.
json::JsonValue server_info();

// The -32022 error for a request whose `_meta` asked for `requested` (any
// JSON value, written back as sent).
rpc_server::domain::RpcResponse unsupported_version(json::JsonValue id,
                                                    const json::JsonValue& requested);

// A result as the modern revision writes it: with "resultType": "complete"
// and this server's identity in "_meta"; a cacheable one also says for how
// long (`ttl_ms`) and for whom ("public": nothing here depends on the
// caller). A result that is no JSON object, or a streamed one (this front
// writes none), is left as it is.
rpc_server::domain::RpcResult modern_result(rpc_server::domain::RpcResult result);
rpc_server::domain::RpcResult modern_cacheable_result(rpc_server::domain::RpcResult result,
                                                      std::uint64_t ttl_ms);

// The response, its result marked for `era` when it has one.
rpc_server::domain::RpcResponse for_era(rpc_server::domain::RpcResponse response, Era era);

}  // namespace valmora::mcp_server
