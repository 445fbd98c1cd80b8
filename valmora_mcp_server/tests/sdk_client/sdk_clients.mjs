// The Model Context Protocol SDK clients that the test drives the server
// with, each over its own SDK's stdio transport: the v1 SDK's Client, which
// agrees on a revision through initialize, and the v2 SDK's Client, pinned to
// 2026-07-28 and in its auto mode, which asks server/discover first and
// names the revision in every request.
import { Client as ClientV2 } from "@modelcontextprotocol/client";
import { StdioClientTransport as StdioClientTransportV2 } from "@modelcontextprotocol/client/stdio";
import { Client as ClientV1 } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport as StdioClientTransportV1 } from "@modelcontextprotocol/sdk/client/stdio.js";

const CLIENT_INFO = { name: "valmora-sdk-client-test", version: "1.0.0" };

// Each client: its name, the revision family the server serves it in
// ("legacy": through initialize, "modern": the version in every request)
// and how it connects to a server started with `server` (the stdio
// transport's options). connect resolves to the connected client and its
// transport.
export const SDK_CLIENTS = [
  {
    name: "the v1 SDK client",
    era: "legacy",
    // The codes of the revision it speaks.
    unknownResourceCode: -32002,
    async connect(server) {
      const transport = new StdioClientTransportV1(server);
      const client = new ClientV1(CLIENT_INFO);
      await client.connect(transport);
      return { client, transport };
    },
  },
  ...[{ pin: "2026-07-28" }, "auto"].map((mode) => ({
    name: `the v2 SDK client, version negotiation ${JSON.stringify(mode)}`,
    era: "modern",
    unknownResourceCode: -32602,
    async connect(server) {
      const transport = new StdioClientTransportV2(server);
      const client = new ClientV2(CLIENT_INFO, { versionNegotiation: { mode } });
      await client.connect(transport);
      return { client, transport };
    },
  })),
];
