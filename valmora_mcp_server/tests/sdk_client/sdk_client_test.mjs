// valmora_mcp_server driven by the Model Context Protocol SDKs' own clients
// (the table in sdk_clients.mjs: the v1 client, the v2 client pinned to
// 2026-07-28 and in auto mode), each against a local price API of its own on
// 127.0.0.1 over HTTPS: connect, list and call the tools (the SDK checks
// every structuredContent against the tool's outputSchema), with and without
// fields, read the branch list resource, get the prompt, complete its city,
// tool errors for bad arguments and for a stopped API, and a clean close.
// Results are compared with what valmora_rpc_server answers for the same
// request.
//
// The programs come from the environment: VALMORA_MCP_SERVER,
// VALMORA_RPC_SERVER and VALMORA_LOCAL_PRICE_API.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { after, before, describe, test } from "node:test";

import { SDK_CLIENTS } from "./sdk_clients.mjs";

const MCP_SERVER = process.env.VALMORA_MCP_SERVER;
const RPC_SERVER = process.env.VALMORA_RPC_SERVER;
const LOCAL_API = process.env.VALMORA_LOCAL_PRICE_API;
const TOOL_NAMES = ["version_get", "vendor_get", "product_prices_current_day_get"];
const ANNOTATIONS = { readOnlyHint: true, destructiveHint: false, idempotentHint: true,
  openWorldHint: true };
// The method's params, and the MCP front's own argument.
const PRICE_ARGUMENTS = ["branchIds", "orderBy", "sortOrder", "onlyInMyBranches", "categoryId",
  "groupByVendor", "page", "size", "fields"];
const SERVER_INFO_KEY = "io.modelcontextprotocol/serverInfo";
const BRANCH_LIST_URI = "valmora://vendor-branches";
const PROMPT = { type: "ref/prompt", name: "cheapest_today" };
// The v2 client keeps the results that say how long they hold (ttlMs) and
// answers from them; asked this way, it asks the server again. The v1
// client keeps nothing and ignores the option.
const FRESH = { cacheMode: "refresh" };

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

// What `fields` keeps of a value: the members that the paths name, dotted
// through records and through each element of a list; a price keeps its
// branchId beside what is named.
function keptFields(value, paths, isPrice = false) {
  if (Array.isArray(value)) return value.map((element) => keptFields(element, paths, isPrice));
  if (value === null || typeof value !== "object") return value;
  const kept = {};
  for (const [name, member] of Object.entries(value)) {
    const inner = paths.filter((path) => path.startsWith(`${name}.`))
      .map((path) => path.slice(name.length + 1));
    if (paths.includes(name)) kept[name] = member;
    else if (inner.length > 0) kept[name] = keptFields(member, inner, name === "prices");
    else if (isPrice && name === "branchId") kept[name] = member;
  }
  return kept;
}

// Rejects unless `promise` fails with a JSON-RPC error of `code` whose
// message matches `message`.
async function rejectsWith(promise, code, message) {
  await assert.rejects(promise, (error) => {
    assert.equal(error.code, code, error.message);
    assert.match(error.message, message);
    return true;
  });
}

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

// Pages asked for with fields, each item as the full page's with only the
// named members.
const PRICE_QUERY = { branchIds: ["1001", "2003"], orderBy: "price", sortOrder: "asc", size: 10 };
const FIELD_LISTS = [
  // What the prompt tells a model to ask for.
  ["ean", "productDetails.productName", "prices.price", "prices.promoPrice"],
  ["productDetails"],
  ["prices"],
  ["prices.branchId"],
];

// Arguments the tool refuses with a tool error, before anything is sent or
// from the price API's answer, and the argument its text names.
const BAD_ARGUMENTS = [
  { args: { branchIds: [] }, named: "branchIds" },
  { args: { branchIds: ["1001"], sortOrder: "ASC" }, named: "sortOrder" },
  { args: {}, named: "branchIds" },
  { args: { branchIds: "1001" }, named: "branchIds" },
  { args: { branchIds: ["1001"], page: "2" }, named: "page" },
  { args: { branchIds: ["1001"], size: 5000 }, named: "size" },
  { args: { branchIds: ["1001"], fields: [] }, named: "fields" },
  { args: { branchIds: ["1001"], fields: ["productName"] }, named: "fields" },
];

// Completion of the prompt's city: the cities of the branch list that start
// with the prefix, whatever the case.
const CITY_PREFIXES = ["", "w", "WI", "sankt p", "s", "x"];

for (const sdk of SDK_CLIENTS) {
  describe(sdk.name, () => {
    let api;
    let client;
    let transport;
    let serverStderr = "";

    before(async () => {
      api = await startLocalApi();
      ({ client, transport } = await sdk.connect({
        command: MCP_SERVER,
        env: { ...api.env, VALMORA_MAX_CONCURRENT_REQUESTS: "4" },
        stderr: "pipe",
      }));
      transport.stderr.on("data", (chunk) => { serverStderr += chunk; });
      // The client keeps each tool's outputSchema from the list, and checks
      // every structuredContent against it from then on.
      await client.listTools();
    });

    after(async () => {
      await client?.close();
      if (api?.process.exitCode === null) api.process.kill("SIGKILL");
    });

    test("the server names itself, what it offers and how to use it", () => {
      assert.equal(client.getServerVersion().name, "valmora");
      assert.match(client.getServerVersion().version, /^\d+\.\d+\.\d+$/);
      const capabilities = client.getServerCapabilities();
      for (const offered of ["tools", "resources", "prompts", "completions"]) {
        assert.ok(capabilities[offered], offered);
      }
      assert.match(client.getInstructions(), /product_prices_current_day_get/);
    });

    test(`answers are written in the ${sdk.era} revision`, async () => {
      const list = await client.listResources(undefined, FRESH);
      if (sdk.era === "modern") {
        assert.deepEqual(list._meta[SERVER_INFO_KEY], client.getServerVersion());
        assert.ok(Number.isInteger(list.ttlMs) && list.ttlMs >= 0, `ttlMs ${list.ttlMs}`);
        assert.equal(list.cacheScope, "public");
      } else {
        assert.deepEqual([list._meta, list.ttlMs, list.cacheScope],
          [undefined, undefined, undefined]);
      }
    });

    test("tools/list gives the three tools with self-contained schemas", async () => {
      const { tools } = await client.listTools(undefined, FRESH);
      assert.deepEqual(tools.map((tool) => tool.name), TOOL_NAMES);
      for (const tool of tools) {
        assert.ok(tool.title && tool.description, tool.name);
        assert.deepEqual(tool.annotations, ANNOTATIONS);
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
      assert.deepEqual(Object.keys(prices.inputSchema.properties).sort(),
        [...PRICE_ARGUMENTS].sort());
      assert.deepEqual(prices.inputSchema.required, ["branchIds"]);
      assert.equal(prices.inputSchema.properties.branchIds.minItems, 1);
    });

    for (const call of CALLS) {
      test(`${call.tool}: structuredContent is the JSON-RPC result, and the text is its JSON`,
        async () => {
          const result = await client.callTool({ name: call.tool, arguments: call.args });
          assert.ok(!result.isError, JSON.stringify(result.content));
          assert.deepEqual(result.structuredContent,
            rpcAnswer(api.env, call.method, call.args).result);
          assert.equal(result.content.length, 1);
          assert.equal(result.content[0].type, "text");
          assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
        });
    }

    for (const fields of FIELD_LISTS) {
      test(`fields ${JSON.stringify(fields)} keeps only those members of each item`, async () => {
        const result = await client.callTool({
          name: "product_prices_current_day_get", arguments: { ...PRICE_QUERY, fields },
        });
        assert.ok(!result.isError, JSON.stringify(result.content));
        const full = rpcAnswer(api.env, "product-prices.current-day.get", PRICE_QUERY).result;
        assert.equal(full.product_prices.content.length, PRICE_QUERY.size);
        const expected = structuredClone(full);
        expected.product_prices.content = keptFields(full.product_prices.content, fields);
        assert.deepEqual(result.structuredContent, expected);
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
        assert.ok(item.prices.length > 0
          && item.prices.every((price) => branches.includes(price.branchId)),
        JSON.stringify(item.prices));
      }
    });

    test("calls sent together are each answered with their own result", async () => {
      const pages = await Promise.all([0, 1, 2, 3, 4, 5].map((page) => client.callTool({
        name: "product_prices_current_day_get",
        arguments: { branchIds: ["3002"], orderBy: "ean", page, size: 1 },
      })));
      assert.deepEqual(pages.map((one) => one.structuredContent.product_prices.page),
        [0, 1, 2, 3, 4, 5]);
      const eans = pages.map((one) => one.structuredContent.product_prices.content[0].ean);
      assert.deepEqual([...eans].sort(), eans);
    });

    test("bad arguments are a tool error whose one text names the argument", async () => {
      for (const { args, named } of BAD_ARGUMENTS) {
        const result = await client.callTool({
          name: "product_prices_current_day_get", arguments: args,
        });
        assert.equal(result.isError, true, JSON.stringify(args));
        assert.equal(result.structuredContent, undefined, JSON.stringify(args));
        assert.equal(result.content.length, 1);
        assert.equal(result.content[0].type, "text");
        assert.match(result.content[0].text, new RegExp(`\\b${named}\\b`), JSON.stringify(args));
      }
    });

    test("an unknown tool is a protocol error -32602", async () => {
      await rejectsWith(client.callTool({ name: "get_weather", arguments: {} }), -32602,
        /Unknown tool: get_weather/);
    });

    test("the branch list is a resource with the text of vendor_get's result", async () => {
      const { resources } = await client.listResources(undefined, FRESH);
      assert.deepEqual(resources.map(({ uri, mimeType }) => ({ uri, mimeType })),
        [{ uri: BRANCH_LIST_URI, mimeType: "application/json" }]);
      assert.ok(resources[0].name && resources[0].description);
      const { contents } = await client.readResource({ uri: BRANCH_LIST_URI }, FRESH);
      const tool = await client.callTool({ name: "vendor_get" });
      assert.deepEqual(contents,
        [{ uri: BRANCH_LIST_URI, mimeType: "application/json", text: tool.content[0].text }]);
      await rejectsWith(client.readResource({ uri: "valmora://prices" }),
        sdk.unknownResourceCode, /Resource not found: valmora:\/\/prices/);
    });

    test("the prompt cheapest_today asks for the tools and names what to find", async () => {
      const { prompts } = await client.listPrompts(undefined, FRESH);
      assert.deepEqual(prompts.map((prompt) => prompt.name), ["cheapest_today"]);
      assert.deepEqual(prompts[0].arguments.map(({ name, required }) => ({ name, required })),
        [{ name: "product", required: true }, { name: "city", required: false }]);
      for (const [args, named] of [
        [{ product: "Vollmilch", city: "Wien" }, ["\"Vollmilch\"", "\"Wien\"", "address.city"]],
        [{ product: "Butter 250 g" }, ["\"Butter 250 g\""]],
      ]) {
        const { messages } = await client.getPrompt({ name: "cheapest_today", arguments: args });
        assert.equal(messages.length, 1);
        assert.equal(messages[0].role, "user");
        assert.equal(messages[0].content.type, "text");
        for (const text of [...named, "vendor_get", "product_prices_current_day_get", "fields"]) {
          assert.ok(messages[0].content.text.includes(text), `${JSON.stringify(args)}: ${text}`);
        }
      }
      await rejectsWith(client.getPrompt({ name: "cheapest_today", arguments: {} }), -32602,
        /product/);
    });

    test("completion of the prompt's city offers the branch list's cities", async () => {
      const { vendors } = rpcAnswer(api.env, "vendor.get").result;
      const cities = [...new Set(vendors.map((vendor) => vendor.address.city))].sort();
      for (const prefix of CITY_PREFIXES) {
        const { completion } = await client.complete({
          ref: PROMPT, argument: { name: "city", value: prefix },
        });
        const expected = cities.filter((city) =>
          city.toLowerCase().startsWith(prefix.toLowerCase()));
        assert.deepEqual(completion.values, expected, JSON.stringify(prefix));
      }
    });

    test("with the price API stopped, a call is a tool error and the server goes on", async () => {
      api.process.kill("SIGKILL");
      await new Promise((resolve) => api.process.once("exit", resolve));
      const result = await client.callTool({ name: "vendor_get" });
      assert.equal(result.isError, true);
      assert.match(result.content[0].text,
        /^Vendor source is unavailable: error sending request for url \(https:\/\/127\.0\.0\.1:\d+\/api\/vendor-branch\)/);
      await rejectsWith(client.readResource({ uri: BRANCH_LIST_URI }, FRESH), -32603,
        /^(MCP error -32603: )?Vendor source is unavailable/);
      const { messages } = await client.getPrompt({
        name: "cheapest_today", arguments: { product: "Milch" },
      });
      assert.equal(messages.length, 1);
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
  });
}
