// valmora_mcp_server driven by the Model Context Protocol SDK's own client
// (Client over StdioClientTransport) against the local price API on
// 127.0.0.1 over HTTPS: connect, list the tools, call each of them (the SDK
// checks structuredContent against each outputSchema), tool errors for bad
// arguments and for a stopped API, and a clean close. Results are compared
// with what valmora_rpc_server answers for the same request.
//
// The programs come from the environment: VALMORA_MCP_SERVER,
// VALMORA_RPC_SERVER and VALMORA_LOCAL_PRICE_API.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { after, before, test } from "node:test";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const MCP_SERVER = process.env.VALMORA_MCP_SERVER;
const RPC_SERVER = process.env.VALMORA_RPC_SERVER;
const LOCAL_API = process.env.VALMORA_LOCAL_PRICE_API;
const TOOL_NAMES = ["version_get", "vendor_get", "product_prices_current_day_get"];
const PRICE_PARAMS = ["branchIds", "orderBy", "sortOrder", "onlyInMyBranches", "categoryId",
  "groupByVendor", "page", "size"];

// Starts the local price API and resolves once it listens, with what the
// servers need to reach it.
function startLocalApi() {
  const api = spawn(LOCAL_API, ["--date", "2026-03-30"], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let seen = "";
    let caFile;
    api.on("exit", (status) => reject(new Error(`the local price API ended with ${status}`)));
    api.stdout.on("data", (chunk) => {
      seen += chunk;
      for (const line of seen.split("\n")) {
        if (line.startsWith("ca file ")) caFile = line.slice("ca file ".length);
        const port = line.match(/^listening on (\d+)$/);
        if (port) {
          api.removeAllListeners("exit");
          resolve({
            process: api,
            env: { VALMORA_BASE_URI: `https://127.0.0.1:${port[1]}/`, SSL_CERT_FILE: caFile },
          });
        }
      }
    });
  });
}

// The result (or error) valmora_rpc_server answers for one request.
function rpcAnswer(env, method, params) {
  const request = JSON.stringify({ jsonrpc: "2.0", id: 1, method, params });
  const run = spawnSync(RPC_SERVER, [], { input: `${request}\n`, env: { ...process.env, ...env } });
  assert.equal(run.status, 0, String(run.stderr));
  return JSON.parse(String(run.stdout));
}

let api;
let client;
let transport;
let serverStderr = "";

before(async () => {
  api = await startLocalApi();
  transport = new StdioClientTransport({
    command: MCP_SERVER,
    env: { ...api.env, VALMORA_MAX_CONCURRENT_REQUESTS: "4" },
    stderr: "pipe",
  });
  transport.stderr.on("data", (chunk) => { serverStderr += chunk; });
  client = new Client({ name: "valmora-sdk-client-test", version: "1.0.0" });
  await client.connect(transport);
  // The client keeps each tool's outputSchema from the list, and checks
  // every structuredContent against it from then on.
  await client.listTools();
});

after(async () => {
  await client?.close();
  if (api?.process.exitCode === null) api.process.kill("SIGKILL");
});

test("initialize names the server, its tools capability and instructions", () => {
  assert.equal(client.getServerVersion().name, "valmora");
  assert.match(client.getServerVersion().version, /^\d+\.\d+\.\d+$/);
  assert.ok(client.getServerCapabilities().tools);
  assert.match(client.getInstructions(), /product_prices_current_day_get/);
});

test("ping is answered", async () => {
  assert.deepEqual(await client.ping(), {});
});

test("tools/list gives the three tools with self-contained schemas", async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), TOOL_NAMES);
  for (const tool of tools) {
    assert.ok(tool.title && tool.description, tool.name);
    assert.deepEqual(tool.annotations, { readOnlyHint: true, openWorldHint: true });
    assert.equal(tool.inputSchema.type, "object");
    assert.equal(tool.outputSchema.type, "object");
    // Every reference points inside the schema.
    for (const reference of JSON.stringify(tool.outputSchema).match(/"\$ref":"[^"]*"/g) ?? []) {
      const name = reference.match(/^"\$ref":"#\/\$defs\/([^"]+)"$/)?.[1];
      assert.ok(name && tool.outputSchema.$defs[name], `${tool.name}: ${reference}`);
    }
  }
  const [version, , prices] = tools;
  assert.deepEqual(version.inputSchema, { type: "object", properties: {} });
  assert.deepEqual(Object.keys(prices.inputSchema.properties).sort(), [...PRICE_PARAMS].sort());
  assert.deepEqual(prices.inputSchema.required, ["branchIds"]);
  assert.equal(prices.inputSchema.properties.branchIds.minItems, 1);
  assert.match(prices.description, /today/i);
});

// Each call as the JSON-RPC server answers the same method and params.
const CALLS = [
  { tool: "version_get", method: "version.get", args: {} },
  { tool: "vendor_get", method: "vendor.get", args: undefined },
  {
    tool: "product_prices_current_day_get",
    method: "product-prices.current-day.get",
    args: { branchIds: ["1001", "2003"], categoryId: 1, orderBy: "price", sortOrder: "asc",
      onlyInMyBranches: true, page: 1, size: 3 },
  },
];

for (const call of CALLS) {
  test(`${call.tool}: structuredContent is the JSON-RPC result, and the text is its JSON`, async () => {
    const result = await client.callTool({ name: call.tool, arguments: call.args });
    assert.ok(!result.isError, JSON.stringify(result.content));
    assert.deepEqual(result.structuredContent, rpcAnswer(api.env, call.method, call.args).result);
    assert.equal(result.content.length, 1);
    assert.equal(result.content[0].type, "text");
    assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  });
}

test("a page of prices holds what was asked for", async () => {
  const branches = ["1001", "2003"];
  const { structuredContent } = await client.callTool({
    name: "product_prices_current_day_get",
    arguments: { branchIds: branches, categoryId: 1, orderBy: "price", sortOrder: "asc",
      onlyInMyBranches: true, page: 0, size: 2 },
  });
  const page = structuredContent.product_prices;
  assert.equal(page.page, 0);
  assert.equal(page.size, 2);
  assert.equal(page.content.length, 2);
  assert.ok(page.count > 2, `count ${page.count}`);
  for (const item of page.content) {
    assert.ok(item.prices.length > 0 && item.prices.every((price) => branches.includes(price.branchId)),
      JSON.stringify(item.prices));
  }
});

test("calls sent together are each answered with their own result", async () => {
  const pages = await Promise.all([0, 1, 2, 3, 4, 5].map((page) => client.callTool({
    name: "product_prices_current_day_get",
    arguments: { branchIds: ["3002"], orderBy: "ean", page, size: 1 },
  })));
  assert.deepEqual(pages.map((one) => one.structuredContent.product_prices.page), [0, 1, 2, 3, 4, 5]);
  const eans = pages.map((one) => one.structuredContent.product_prices.content[0].ean);
  assert.deepEqual([...eans].sort(), eans);
});

test("bad arguments are a tool error with the JSON-RPC server's message", async () => {
  for (const args of [{ branchIds: [] }, { branchIds: ["1001"], sortOrder: "ASC" }, {},
    { branchIds: "1001" }]) {
    const result = await client.callTool({ name: "product_prices_current_day_get", arguments: args });
    const expected = rpcAnswer(api.env, "product-prices.current-day.get", args).error;
    assert.equal(expected.code, -32602);
    assert.deepEqual(result, { content: [{ type: "text", text: expected.message }], isError: true });
  }
});

test("an unknown tool is a protocol error -32602", async () => {
  await assert.rejects(client.callTool({ name: "get_weather", arguments: {} }), (error) => {
    assert.ok(error instanceof McpError);
    assert.equal(error.code, -32602);
    assert.match(error.message, /Unknown tool: get_weather/);
    return true;
  });
});

test("with the price API stopped, a call is a tool error and the server goes on", async () => {
  api.process.kill("SIGKILL");
  await new Promise((resolve) => api.process.once("exit", resolve));
  const result = await client.callTool({ name: "vendor_get" });
  assert.equal(result.isError, true);
  assert.match(result.content[0].text,
    /^Vendor source is unavailable: error sending request for url \(https:\/\/127\.0\.0\.1:\d+\/api\/vendor-branch\)$/);
  assert.deepEqual(await client.ping(), {});
});

test("close ends the server cleanly, with nothing on standard error", async () => {
  // The transport's child process, to see how it ends.
  const child = transport._process;
  const ended = new Promise((resolve) => {
    child.once("exit", (code, signal) => resolve({ code, signal }));
  });
  await client.close();
  client = undefined;
  assert.deepEqual(await ended, { code: 0, signal: null });
  assert.equal(serverStderr, "");
});
