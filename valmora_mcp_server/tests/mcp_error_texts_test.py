#!/usr/bin/env python3
"""The texts valmora_mcp_server gives a model when a tool call fails, as a
process against real remotes on 127.0.0.1: an argument named with what it
must be and what it got; a request the price API refused, with its status and
the reason its body gives (the local price API, and a stand-in that answers
with the odd bodies found in the wild); an unavailable source, with the hint
that the default base URI was used when VALMORA_BASE_URI was not set. The
JSON-RPC server keeps its own texts for the same failures.

The programs come from the environment: VALMORA_MCP_SERVER,
VALMORA_RPC_SERVER and VALMORA_LOCAL_PRICE_API.
"""

import http.server
import json
import os
import selectors
import socket
import subprocess
import sys
import threading
import unittest
import urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "local_price_api"))
from local_price_api import LocalPriceApi  # noqa: E402

MCP_SERVER = os.environ["VALMORA_MCP_SERVER"]
RPC_SERVER = os.environ["VALMORA_RPC_SERVER"]
LOCAL_API = os.environ["VALMORA_LOCAL_PRICE_API"]
# A hang fails the test instead of stalling the run.
WAIT_SECONDS = 60
PRICES = "product_prices_current_day_get"
PRICES_PATH = "/api/product-prices/current-day"

BRANCH_IDS = ("a list of one or more branch ids, each a text (the branch_id values that "
              "vendor_get gives)")
SORT_KEY = "a text, the sort key (the price service takes productName, price, unitPrice or ean)"
DIRECTION = '"asc" or "desc", in lower case'
WHOLE = "a whole number (0 or more)"
DEFAULT_HINT = (". VALMORA_BASE_URI is not set, so the default https://api.valmora.io/ was used: "
                "set VALMORA_BASE_URI in the environment of valmora_mcp_server to the price API's "
                "base URI")


def clean_environment(**variables):
    """The test's environment without the settings and proxies of whoever runs
    it, and with `variables`."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("VALMORA_") and name.lower() not in (
               "https_proxy", "http_proxy", "all_proxy", "no_proxy")}
    env.update(variables)
    return env


def stopped_port():
    """A port of 127.0.0.1 that nothing listens on."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def tool_texts(env, calls):
    """valmora_mcp_server's answers to the tool calls (tool, arguments), in a
    session of their own: (text, isError) for each, in the order of `calls`."""
    process = subprocess.Popen([MCP_SERVER], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = [{"jsonrpc": "2.0", "id": "init", "method": "initialize",
              "params": {"protocolVersion": "2025-11-25", "capabilities": {}}}]
    for number, (tool, arguments) in enumerate(calls):
        params = {"name": tool}
        if arguments is not None:
            params["arguments"] = arguments
        lines.append({"jsonrpc": "2.0", "id": number, "method": "tools/call", "params": params})
    process.stdin.write(b"".join(json.dumps(line).encode() + b"\n" for line in lines))
    process.stdin.flush()
    answers = {}
    pending = b""
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    try:
        while len(answers) < len(lines):
            if not selector.select(WAIT_SECONDS):
                raise AssertionError(f"no answer within {WAIT_SECONDS} s: {answers}")
            chunk = os.read(process.stdout.fileno(), 1 << 16)
            if not chunk:
                raise AssertionError("the server ended before it answered")
            pending += chunk
            *complete, pending = pending.split(b"\n")
            for line in complete:
                answer = json.loads(line)
                answers[answer["id"]] = answer
    finally:
        selector.close()
        process.stdin.close()
        process.wait(timeout=WAIT_SECONDS)
        process.stdout.close()
        process.stderr.close()
    results = []
    for number in range(len(calls)):
        result = answers[number]["result"]
        results.append((result["content"][0]["text"], result["isError"]))
    return results


def rpc_message(env, params):
    """valmora_rpc_server's error message for the prices method with `params`."""
    line = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "product-prices.current-day.get",
                       "params": params})
    run = subprocess.run([RPC_SERVER], input=line + "\n", env=env, capture_output=True,
                         text=True, timeout=WAIT_SECONDS, check=True)
    return json.loads(run.stdout)["error"]["message"]


# Arguments the prices tool refuses before any GET, and what the model is told.
ARGUMENT_ERRORS = [
    (None, f"branchIds is required: {BRANCH_IDS}"),
    ({"page": 1}, f"branchIds is required: {BRANCH_IDS}"),
    ({"branchIds": []}, f"branchIds must be {BRANCH_IDS}; got an empty list"),
    ({"branchIds": "1001"}, f'branchIds must be {BRANCH_IDS}; got the text "1001"'),
    ({"branchIds": None}, f"branchIds must be {BRANCH_IDS}; got null"),
    ({"branchIds": {"id": "1001"}}, f"branchIds must be {BRANCH_IDS}; got an object"),
    ({"branchIds": ["1001", 1002]}, f"branchIds must be {BRANCH_IDS}; its 2nd element is the "
                                    f"number 1002"),
    ({"branchIds": [["1001"]]}, f"branchIds must be {BRANCH_IDS}; its 1st element is a list"),
    ({"branchIds": ["1001"], "orderBy": 5}, f"orderBy must be {SORT_KEY}; got the number 5"),
    ({"branchIds": ["1001"], "orderBy": ["price"]}, f"orderBy must be {SORT_KEY}; got a list"),
    ({"branchIds": ["1001"], "sortOrder": "ASC"}, f'sortOrder must be {DIRECTION}; got the text '
                                                  f'"ASC"'),
    ({"branchIds": ["1001"], "sortOrder": True}, f"sortOrder must be {DIRECTION}; got the value "
                                                 f"true"),
    ({"branchIds": ["1001"], "sortOrder": {"asc": 1}}, f"sortOrder must be {DIRECTION}; got an "
                                                       f"object"),
    ({"branchIds": ["1001"], "sortOrder": {}}, f"sortOrder must be {DIRECTION}; got an object"),
    ({"branchIds": ["1001"], "onlyInMyBranches": "true"},
     'onlyInMyBranches must be true or false; got the text "true"'),
    ({"branchIds": ["1001"], "groupByVendor": 0},
     "groupByVendor must be true or false; got the number 0"),
    ({"page": "2"}, f'page must be {WHOLE}; got the text "2"'),
    ({"branchIds": ["1001"], "page": -1}, f"page must be {WHOLE}; got the number -1"),
    ({"branchIds": ["1001"], "categoryId": 1.5}, f"categoryId must be {WHOLE}; got the number 1.5"),
    ({"branchIds": ["1001"], "size": 5.0},
     f"size must be {WHOLE}; got the number 5.0: write it without a fraction or exponent, as 5"),
    ({"branchIds": ["1001"], "size": 18446744073709551616},
     f"size must be {WHOLE}; got the number 1.8446744073709552e19, which is above "
     f"18446744073709551615"),
    ({"branchIds": ["1001"], "page": False}, f"page must be {WHOLE}; got the value false"),
    ({"branchIds": ["1001"], "categoryId": {"id": 7}},
     f"categoryId must be {WHOLE}; got an object"),
    ({"branchIds": ["1001"], "page": "line\nbreak \"quoted\""},
     f'page must be {WHOLE}; got the text "line\\nbreak \\"quoted\\""'),
    ({"branchIds": ["1001"], "page": "9" * 100},
     f'page must be {WHOLE}; got the text "{"9" * 80}\u2026"'),
]


def json_body(value):
    return "application/json", json.dumps(value).encode()


# What the stand-in answers at branch id KEY: status, Content-Type, body.
PADDING = "x" * (200 << 10)
ODD_BODIES = {
    "message": (400, *json_body({"status": 400, "error": "Bad Request",
                                 "message": "size must be from 1 to 1000"})),
    "detail": (409, "application/problem+json",
               json.dumps({"title": "Conflict", "detail": "the page moved"}).encode()),
    "error_description": (401, *json_body({"error": "invalid_token",
                                           "error_description": "the token expired"})),
    "error": (403, *json_body({"error": "branch 2003 is not yours"})),
    "error_is_the_phrase": (400, *json_body({"error": "Bad Request",
                                             "errors": [{"message": "unknown branch"}]})),
    "errors": (409, *json_body({"errors": [{"code": 7, "message": "first"},
                                           {"message": "second"}]})),
    "text": (429, "text/plain; charset=utf-8", b"\n  \nSlow down: 10 a minute\nthen retry\n"),
    "untyped_text": (400, "", b"no branch ids\r\n"),
    "html": (403, "text/html",
             b"<html><head><TITLE>Denied &amp; logged &#x2713;</TITLE></head>"
             b"<body><h1>Forbidden</h1></body></html>"),
    "empty": (400, "", b""),
    "json_without_reason": (400, *json_body({"status": 400, "path": PRICES_PATH})),
    "binary": (400, "image/png", b"\x89PNG\r\n\x1a\n"),
    "invalid_utf8": (400, "text/plain", b"bad \xff\xfe bytes"),
    "multi_line": (400, *json_body({"message": "line one\nline two\r\n\tthree\u2028four"})),
    "long": (400, *json_body({"message": "long " + "y" * 1000})),
    "json_over_64_kib": (400, *json_body({"message": "read before the cut", "pad": PADDING})),
    "json_reason_after_64_kib": (400, *json_body({"pad": PADDING, "message": "never read"})),
}
# Sends the start of a long text and never the rest.
STALLED = "stalled"


class OddBodyServer:
    """A stand-in of the price API on 127.0.0.1 whose prices endpoint answers
    with ODD_BODIES[branchIds], or with the stalled one."""

    def __init__(self):
        released = self.released = threading.Event()

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                key = query.get("branchIds", [""])[0]
                if key == STALLED:
                    self.send_response(429)
                    self.send_header("Content-Type", "text/plain")
                    self.send_header("Content-Length", str(10 << 20))
                    self.end_headers()
                    self.wfile.write(b"too many requests: wait a minute\n" + b"z" * (100 << 10))
                    self.wfile.flush()
                    released.wait(WAIT_SECONDS * 2)
                    self.close_connection = True
                    return
                status, content_type, body = ODD_BODIES[key]
                self.send_response(status)
                if content_type:
                    self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                # A client that reads only the start of a body closes the
                # connection under the rest: that is what is tested.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

        self._server = Server(("127.0.0.1", 0), Handler)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        self.base_uri = f"http://127.0.0.1:{self._server.server_address[1]}/"

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.released.set()
        self._server.shutdown()
        self._server.server_close()


def refused(status_text, reason=None):
    text = f"The price API refused the request (HTTP {status_text})"
    return text if reason is None else f"{text}: {reason}"


class McpErrorTexts(unittest.TestCase):
    def test_each_wrong_argument_is_named_with_what_it_must_be_and_what_it_got(self):
        # Nothing is asked of the remote, which is not there.
        env = clean_environment(VALMORA_BASE_URI=f"http://127.0.0.1:{stopped_port()}/")
        texts = tool_texts(env, [(PRICES, arguments) for arguments, _ in ARGUMENT_ERRORS])
        for (arguments, expected), got in zip(ARGUMENT_ERRORS, texts):
            with self.subTest(arguments=arguments):
                self.assertEqual(got, (expected, True))
        # The JSON-RPC server keeps its own words for the same params.
        self.assertEqual(rpc_message(env, {"page": "2"}),
                         'Invalid params for product-prices.current-day.get: invalid type: '
                         'string "2", expected u64')

    def test_a_refusal_of_the_local_price_api_gives_its_reason(self):
        with LocalPriceApi(LOCAL_API, "--date", "2026-03-30") as api:
            env = clean_environment(**api.client_environment())
            rows = [
                ({"branchIds": ["1001"], "size": 5000},
                 refused("400 Bad Request", "size must be from 1 to 1000"), "size=5000"),
                ({"branchIds": ["1001"], "orderBy": "cheapest"},
                 refused("400 Bad Request", 'orderBy must be one of productName, price, '
                                            'unitPrice, ean, not "cheapest"'),
                 "orderBy=cheapest"),
            ]
            texts = tool_texts(env, [(PRICES, arguments) for arguments, _, _ in rows])
            for (arguments, expected, query), got in zip(rows, texts):
                with self.subTest(arguments=arguments):
                    self.assertEqual(got, (expected, True))
                    self.assertEqual(rpc_message(env, arguments),
                                     "Product prices source is unavailable: HTTP status client "
                                     "error (400 Bad Request) for url ("
                                     f"{api.base_uri}api/product-prices/current-day?"
                                     f"branchIds=1001&{query})")

    def test_the_reason_is_read_from_every_usual_body_and_kept_to_one_short_line(self):
        rows = [
            ("message", refused("400 Bad Request", "size must be from 1 to 1000")),
            ("detail", refused("409 Conflict", "the page moved")),
            ("error_description", refused("401 Unauthorized", "the token expired")),
            ("error", refused("403 Forbidden", "branch 2003 is not yours")),
            ("error_is_the_phrase", refused("400 Bad Request", "unknown branch")),
            ("errors", refused("409 Conflict", "first")),
            ("text", refused("429 Too Many Requests", "Slow down: 10 a minute")),
            ("untyped_text", refused("400 Bad Request", "no branch ids")),
            ("html", refused("403 Forbidden", "Denied & logged \u2713")),
            ("empty", refused("400 Bad Request")),
            ("json_without_reason", refused("400 Bad Request")),
            ("binary", refused("400 Bad Request")),
            ("invalid_utf8", refused("400 Bad Request", "bad \ufffd\ufffd bytes")),
            ("multi_line", refused("400 Bad Request", "line one line two three four")),
            ("long", refused("400 Bad Request", "long " + "y" * 295 + "\u2026")),
            # Only the first 64 KiB are read: what stands there counts.
            ("json_over_64_kib", refused("400 Bad Request", "read before the cut")),
            ("json_reason_after_64_kib", refused("400 Bad Request")),
            # The rest of this body never comes, and the answer does not wait
            # for it (the time-out is far beyond the test's patience).
            (STALLED, refused("429 Too Many Requests", "too many requests: wait a minute")),
        ]
        with OddBodyServer() as server:
            env = clean_environment(VALMORA_BASE_URI=server.base_uri,
                                    VALMORA_TIMEOUT_MS="600000",
                                    VALMORA_MAX_CONCURRENT_REQUESTS="4")
            texts = tool_texts(env, [(PRICES, {"branchIds": [key]}) for key, _ in rows])
            for (key, expected), got in zip(rows, texts):
                with self.subTest(body=key):
                    self.assertEqual(got, (expected, True))
            # The JSON-RPC server's answer is the status, however long the
            # body, and it too reads no more of it.
            for key, status in (("json_over_64_kib", "400 Bad Request"),
                                (STALLED, "429 Too Many Requests")):
                with self.subTest(json_rpc=key):
                    self.assertEqual(rpc_message(env, {"branchIds": [key]}),
                                     "Product prices source is unavailable: HTTP status client "
                                     f"error ({status}) for url ({server.base_uri}"
                                     f"api/product-prices/current-day?branchIds={key})")

    def test_an_unavailable_source_says_so_and_names_the_default_when_it_was_used(self):
        port = stopped_port()
        # The vendor list is held back far longer than the time-out.
        api = LocalPriceApi(LOCAL_API, "--http", "--status", "prices=503",
                            "--delay", "vendors=600000")
        try:
            local = clean_environment(**api.client_environment(), VALMORA_TIMEOUT_MS="500")
            stopped = clean_environment(VALMORA_BASE_URI=f"http://127.0.0.1:{port}/")
            # Unset, the default base URI is asked, through a proxy that is
            # not there, so that nothing leaves 127.0.0.1.
            default = clean_environment(HTTPS_PROXY=f"http://127.0.0.1:{port}")
            rows = [
                (local, PRICES, {"branchIds": ["1001"]},
                 "Product prices source is unavailable: HTTP status server error (503 Service "
                 f"Unavailable) for url ({api.base_uri}api/product-prices/current-day?"
                 "branchIds=1001)"),
                (local, "vendor_get", None,
                 f"Vendor source is unavailable: error sending request for url ({api.base_uri}"
                 "api/vendor-branch)"),
                (stopped, "version_get", None,
                 "Version source is unavailable: error sending request for url "
                 f"(http://127.0.0.1:{port}/api/version)"),
                (default, "version_get", None,
                 "Version source is unavailable: error sending request for url "
                 f"(https://api.valmora.io/api/version){DEFAULT_HINT}"),
                (default, PRICES, {"branchIds": ["1001"]},
                 "Product prices source is unavailable: error sending request for url "
                 "(https://api.valmora.io/api/product-prices/current-day?branchIds=1001)"
                 f"{DEFAULT_HINT}"),
            ]
            for env, tool, arguments, expected in rows:
                with self.subTest(tool=tool, base_uri=env.get("VALMORA_BASE_URI")):
                    self.assertEqual(tool_texts(env, [(tool, arguments)]), [(expected, True)])
            # The JSON-RPC server gives no hint.
            self.assertEqual(rpc_message(default, {"branchIds": ["1001"]}),
                             "Product prices source is unavailable: error sending request for "
                             "url (https://api.valmora.io/api/product-prices/current-day?"
                             "branchIds=1001)")
        finally:
            api.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
