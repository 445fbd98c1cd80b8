#!/usr/bin/env python3
"""valmora_mcp_server as a process, line by line, against the local price API
(and a stand-in that serves one very large page): the protocol's edges, calls
that overlap, cancellation, the end of the input with calls in flight, fields,
the result limit and the start-up errors it shares with valmora_rpc_server.

The programs come from the environment: VALMORA_MCP_SERVER,
VALMORA_RPC_SERVER and VALMORA_LOCAL_PRICE_API.
"""

import functools
import json
import os
import selectors
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "local_price_api"))
sys.path.insert(0, os.path.join(ROOT, "test_support", "python"))
from json_stand_in import JsonStandIn  # noqa: E402
from local_price_api import LocalPriceApi  # noqa: E402

MCP_SERVER = os.environ["VALMORA_MCP_SERVER"]
RPC_SERVER = os.environ["VALMORA_RPC_SERVER"]
LOCAL_API = os.environ["VALMORA_LOCAL_PRICE_API"]
# A hang fails the test instead of stalling the run.
WAIT_SECONDS = 60


def request(id_, method, params=None):
    message = {"jsonrpc": "2.0", "id": id_, "method": method}
    if params is not None:
        message["params"] = params
    return json.dumps(message)


def call(id_, tool, arguments=None):
    params = {"name": tool}
    if arguments is not None:
        params["arguments"] = arguments
    return request(id_, "tools/call", params)


def cancel(id_):
    return json.dumps({"jsonrpc": "2.0", "method": "notifications/cancelled",
                       "params": {"requestId": id_, "reason": "the user changed their mind"}})


def error(id_, code, message):
    return {"jsonrpc": "2.0", "id": id_, "error": {"code": code, "message": message}}


def tool_error(id_, text):
    return {"jsonrpc": "2.0", "id": id_,
            "result": {"content": [{"type": "text", "text": text}], "isError": True}}


class McpServer:
    """The server with pipes on its standard streams."""

    def __init__(self, env, initialize=True):
        self.process = subprocess.Popen([MCP_SERVER], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._pending = b""
        if initialize:
            # A legacy session: requests without a revision of their own are
            # served under the one agreed here.
            self.send(request("init", "initialize", {"protocolVersion": "2025-11-25",
                                                     "capabilities": {}}))
            assert self.next_answer()["id"] == "init"

    def send(self, *lines):
        for line in lines:
            self.process.stdin.write(line if isinstance(line, bytes) else line.encode())
            self.process.stdin.write(b"\n")
        self.process.stdin.flush()

    def next_answer(self):
        """The next answer line, decoded."""
        selector = selectors.DefaultSelector()
        selector.register(self.process.stdout, selectors.EVENT_READ)
        while b"\n" not in self._pending:
            if not selector.select(WAIT_SECONDS):
                raise AssertionError(f"no answer within {WAIT_SECONDS} s")
            chunk = os.read(self.process.stdout.fileno(), 1 << 16)
            if not chunk:
                raise AssertionError("the server ended before it answered")
            self._pending += chunk
        selector.close()
        line, self._pending = self._pending.split(b"\n", 1)
        return json.loads(line)

    def finish(self):
        """Closes the input; the answers still to come, standard error, status."""
        self.process.stdin.close()
        rest = self._pending + self.process.stdout.read()
        errors = self.process.stderr.read().decode()
        status = self.process.wait(timeout=WAIT_SECONDS)
        self.process.stdout.close()
        self.process.stderr.close()
        return [json.loads(line) for line in rest.splitlines()], errors, status


def rpc_answer(env, method, params):
    """What valmora_rpc_server answers for one request, as its line."""
    run = subprocess.run([RPC_SERVER], input=request(1, method, params) + "\n", env=env,
                         capture_output=True, text=True, timeout=WAIT_SECONDS, check=True)
    return run.stdout.rstrip("\n")


class McpServerProcess(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.api = LocalPriceApi(LOCAL_API, "--date", "2026-03-30")
        cls.env = dict(os.environ, **cls.api.client_environment())

    @classmethod
    def tearDownClass(cls):
        cls.api.stop()

    def test_each_request_gets_one_answer_and_notifications_none(self):
        server = McpServer(self.env)
        server.send(
            request(0, "initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                      "clientInfo": {"name": "test", "version": "1"}}),
            json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}),
            "",
            "  \t",
            request("p", "ping"),
            request(1, "no/such/method"),
            call(2, "weather_get", {}),
            "not json",
            b'{"jsonrpc":"2.0","id":3,"method":"ping","params":{"x":"\xff"}}',
            "[" + request(4, "ping") + "," + request(5, "ping") + "]",
            cancel(99),
            json.dumps({"jsonrpc": "2.0", "id": 6, "result": {}}),
            call(7, "product_prices_current_day_get", {"branchIds": ["1001"], "page": -1}),
            call(8, "version_get"),
            request(9, "ping"),
        )
        # The input stays open until every answer came: its end would
        # abandon call 8, the one that needs a GET.
        answers = [server.next_answer() for _ in range(10)]
        self.assertEqual(server.finish(), ([], "", 0))
        by_id = {}
        for answer in answers:
            self.assertEqual(answer["jsonrpc"], "2.0")
            by_id.setdefault(json.dumps(answer["id"]), []).append(answer)
        self.assertEqual(len(answers), 10, answers)
        self.assertEqual(by_id["0"][0]["result"]["protocolVersion"], "2025-06-18")
        self.assertEqual(by_id['"p"'], [{"jsonrpc": "2.0", "id": "p", "result": {}}])
        self.assertEqual(by_id["1"], [error(1, -32601, "Method not found")])
        self.assertEqual(by_id["2"], [error(2, -32602, "Unknown tool: weather_get")])
        self.assertEqual(by_id["null"], [error(None, -32700, "Parse error"),
                                         error(None, -32700, "Parse error"),
                                         error(None, -32600, "Invalid Request")])
        # An argument error is a tool error in words of its own
        # (mcp_error_texts_test.py has them all).
        self.assertEqual(by_id["7"], [tool_error(
            7, "page must be a whole number (0 or more); got the number -1")])
        self.assertEqual(by_id["8"][0]["result"]["structuredContent"], {"version": "3.4.1"})
        self.assertEqual(by_id["9"], [{"jsonrpc": "2.0", "id": 9, "result": {}}])
        # Answers without a tool call go out in input order.
        self.assertEqual([a["id"] for a in answers if a["id"] not in (7, 8)],
                         [0, "p", 1, 2, None, None, None, 9])

    def test_a_call_waiting_on_the_api_leaves_room_for_the_rest_and_can_be_cancelled(self):
        # The prices endpoint holds its answers back far longer than the test
        # runs, so the call to it is in flight until it is cancelled.
        with LocalPriceApi(LOCAL_API, "--delay", "prices=600000") as slow_api:
            env = dict(os.environ, **slow_api.client_environment(),
                       VALMORA_MAX_CONCURRENT_REQUESTS="1")
            server = McpServer(env)
            server.send(call("slow", "product_prices_current_day_get", {"branchIds": ["1001"]}),
                        call("next", "version_get"),
                        request("p1", "ping"))
            # The one place for a call is taken; ping is answered all the same.
            self.assertEqual(server.next_answer(), {"jsonrpc": "2.0", "id": "p1", "result": {}})
            # Cancelling the call gives its place to the next one.
            server.send(cancel("slow"))
            quick = server.next_answer()
            self.assertEqual(quick["id"], "next")
            self.assertEqual(quick["result"]["structuredContent"], {"version": "3.4.1"})
            # A cancellation of a call already answered is ignored.
            server.send(cancel("next"), request("p2", "ping"))
            self.assertEqual(server.next_answer(), {"jsonrpc": "2.0", "id": "p2", "result": {}})
            rest, errors, status = server.finish()
            slow_api.kill()
        self.assertEqual(rest, [], "the cancelled call got no answer")
        self.assertEqual(errors, "")
        self.assertEqual(status, 0)

    def test_the_end_of_its_input_answers_what_needs_no_get_and_abandons_the_rest(self):
        # The prices endpoint holds its answer far longer than the test
        # waits: the server ends in time only by abandoning the call to it,
        # and the call waiting for its place.
        with LocalPriceApi(LOCAL_API, "--delay", "prices=600000") as slow_api:
            env = dict(os.environ, **slow_api.client_environment(),
                       VALMORA_MAX_CONCURRENT_REQUESTS="1")
            server = McpServer(env)
            server.send(call("held", "product_prices_current_day_get", {"branchIds": ["1001"]}),
                        call("waiting", "version_get"),
                        request("p", "ping"),
                        request("list", "tools/list"),
                        call("bad", "product_prices_current_day_get",
                             {"branchIds": ["1001"], "page": -1}))
            server.process.stdin.close()
            # It ends while the API still holds the call, long before its
            # answer would come.
            server.process.wait(timeout=WAIT_SECONDS)
            answers, errors, status = server.finish()
            slow_api.kill()
        self.assertEqual((errors, status), ("", 0))
        self.assertEqual([answer["id"] for answer in answers], ["p", "list", "bad"])
        self.assertTrue(answers[2]["result"]["isError"])

    def test_fields_keep_a_page_of_ten_items_within_3000_characters(self):
        fields = ["ean", "productDetails.productName", "prices.price", "prices.promoPrice"]
        arguments = {"branchIds": ["1001", "2003"], "size": 10}
        server = McpServer(self.env)
        server.send(call("some", "product_prices_current_day_get", dict(arguments, fields=fields)),
                    call("all", "product_prices_current_day_get", arguments))
        by_id = {}
        for _ in range(2):
            answer = server.next_answer()
            by_id[answer["id"]] = answer["result"]
        self.assertEqual(server.finish(), ([], "", 0))
        some, whole = by_id["some"], by_id["all"]
        text = some["content"][0]["text"]
        self.assertLessEqual(len(text), 3000)
        self.assertEqual(json.loads(text), some["structuredContent"])
        self.assertFalse(some["isError"])
        # Each item keeps what fields name, each price its branch too; the
        # page's counts stay.
        page = whole["structuredContent"]["product_prices"]
        self.assertEqual(len(page["content"]), 10)
        page["content"] = [
            {"ean": item["ean"],
             "productDetails": {"productName": item["productDetails"]["productName"]},
             "prices": [{"branchId": price["branchId"], "price": price["price"],
                         "promoPrice": price["promoPrice"]} for price in item["prices"]]}
            for item in page["content"]]
        self.assertEqual(some["structuredContent"], {"product_prices": page})

    def test_a_result_longer_than_the_limit_is_a_tool_error_that_says_what_fits(self):
        body = large_page(1000).encode()
        with JsonStandIn(lambda path: (200, body)) as large:
            env = dict(os.environ, VALMORA_BASE_URI=large.base_uri)
            arguments = {"branchIds": ["1"], "size": 1000}
            rpc_line = rpc_answer(env, "product-prices.current-day.get", arguments)
            result = rpc_line[len('{"jsonrpc":"2.0","id":1,"result":'):-1]
            per_item = -(-len(result) // 1000)
            answers = []
            for limit in ("100000", "0"):
                server = McpServer(dict(env, VALMORA_MCP_MAX_RESULT_CHARS=limit))
                server.send(call(1, "product_prices_current_day_get", arguments))
                answers.append(server.next_answer())
                self.assertEqual(server.finish(), ([], "", 0))
        limited, unlimited = answers
        self.assertEqual(limited, tool_error(
            1, f"The result is {len(result)} characters long, more than the 100000 that "
               f"VALMORA_MCP_MAX_RESULT_CHARS allows. Its 1000 items are about {per_item} "
               f"characters each: size {100000 // per_item} would fit. fields makes items "
               f'smaller: each keeps only the members it names, such as ["ean", '
               f'"productDetails.productName", "prices.price"].'))
        self.assertEqual(unlimited["result"]["content"][0]["text"], result)

    def test_its_own_setting_is_read_last_and_by_it_alone(self):
        must_be = ("Error: VALMORA_MCP_MAX_RESULT_CHARS must be a valid positive integer\n\n"
                   "Caused by:\n    invalid digit found in string\n")
        for variables, mcp_error in (({"VALMORA_MCP_MAX_RESULT_CHARS": "100k"}, must_be),
                                     ({"VALMORA_MCP_MAX_RESULT_CHARS": "100k",
                                       "VALMORA_TIMEOUT_MS": "soon"}, None)):
            with self.subTest(variables=variables):
                env = dict(self.env, **variables)
                mcp, rpc, rpc_alone = (
                    subprocess.run([program], input=request(1, "version.get") + "\n",
                                   env=program_env, capture_output=True, text=True,
                                   timeout=WAIT_SECONDS)
                    for program, program_env in (
                        (MCP_SERVER, env), (RPC_SERVER, env),
                        (RPC_SERVER, dict(env, VALMORA_MCP_MAX_RESULT_CHARS="1"))))
                # The JSON-RPC server does not read it: it answers as without it.
                self.assertEqual((rpc.returncode, rpc.stdout, rpc.stderr),
                                 (rpc_alone.returncode, rpc_alone.stdout, rpc_alone.stderr))
                self.assertEqual((mcp.returncode, mcp.stdout), (1, ""))
                # A bad shared setting is reported first, as the JSON-RPC server reports it.
                self.assertEqual(mcp.stderr, mcp_error if mcp_error else rpc.stderr)

    def test_start_up_errors_and_exit_statuses_are_the_json_rpc_servers(self):
        for variables in ({"VALMORA_TIMEOUT_MS": "soon"}, {"VALMORA_BASE_URI": "not a url"},
                          {"VALMORA_MAX_CONCURRENT_REQUESTS": "0"},
                          {"VALMORA_LOG_LEVEL": "loud"}):
            with self.subTest(variables=variables):
                env = dict(self.env, **variables)
                runs = [subprocess.run([program], input=request(1, "ping") + "\n", env=env,
                                       capture_output=True, text=True, timeout=WAIT_SECONDS)
                        for program in (MCP_SERVER, RPC_SERVER)]
                self.assertEqual(runs[0].returncode, 1)
                self.assertEqual(runs[0].stdout, "")
                self.assertTrue(runs[0].stderr.startswith("Error: "), runs[0].stderr)
                self.assertEqual((runs[0].returncode, runs[0].stderr),
                                 (runs[1].returncode, runs[1].stderr))

    def test_a_standard_stream_it_was_started_without_stays_unused(self):
        # The descriptor is closed in the child, between fork and exec. Files
        # and sockets the server opens take other numbers: a closed input
        # fails the first read, a closed output the first answer, each with
        # one report, and a closed standard error changes no answer.
        bad_descriptor = "Error: Bad file descriptor (os error 9)\n"
        ping = request(1, "ping") + "\n"
        answer = json.dumps({"jsonrpc": "2.0", "id": 1, "result": {}}, separators=(",", ":"))
        for name, closed, stdout, stderr, status in (
                ("standard input", 0, "", bad_descriptor, 1),
                ("standard output", 1, "", bad_descriptor, 1),
                ("standard error", 2, answer + "\n", "", 0)):
            with self.subTest(closed=name):
                run = subprocess.run([MCP_SERVER], input="" if closed == 0 else ping,
                                     env=self.env, capture_output=True, text=True,
                                     timeout=WAIT_SECONDS,
                                     preexec_fn=functools.partial(os.close, closed))
                self.assertEqual((run.returncode, run.stdout, run.stderr),
                                 (status, stdout, stderr))

    def test_help_and_version(self):
        for argument, start in (("--help", "Usage: valmora_mcp_server [--help | --version | --check]\n"),
                                ("--version", "valmora_mcp_server (valmora) ")):
            with self.subTest(argument=argument):
                run = subprocess.run([MCP_SERVER, argument], env={"VALMORA_TIMEOUT_MS": "bad"},
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                     timeout=WAIT_SECONDS)
                self.assertEqual((run.returncode, run.stderr), (0, ""))
                self.assertTrue(run.stdout.startswith(start), run.stdout)
        run = subprocess.run([MCP_SERVER, "--help"], capture_output=True, text=True,
                             timeout=WAIT_SECONDS)
        self.assertIn("VALMORA_MAX_CONCURRENT_REQUESTS", run.stdout)


def large_page(items):
    """A page of prices whose result is about 4 million characters."""
    item = {"productKey": "k", "ean": "4001", "internalId": "i", "companyId": "c",
            "reportDate": "2026-03-30",
            "productDetails": {"productName": "x" * 4000, "manufacturers": [],
                               "countrySpecifications": {"origin": ["AT"]}},
            "prices": [{"branchId": "1", "price": 1.5}]}
    return json.dumps({"page": 0, "size": items, "count": items, "content": [item] * items})


if __name__ == "__main__":
    unittest.main(verbosity=2)
