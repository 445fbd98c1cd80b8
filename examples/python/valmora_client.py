#!/usr/bin/env python3
"""A small client for valmora_rpc_server, using only Python's standard library.

It starts the server as a child process, writes one JSON-RPC request per line
to its standard input and reads one answer per line from its standard output,
matching each answer to its request by id.

    python3 valmora_client.py [--server PATH] [BRANCH_ID ...]

prints the remote API's version, the number of vendor branches and the three
cheapest products at the given branches (the first two branches of the
vendor list when none is given). The environment passes through, so
VALMORA_BASE_URI, SSL_CERT_FILE and the other VALMORA_* variables apply.

Use it as a module too:

    with ValmoraClient("valmora_rpc_server") as client:
        print(client.call("version.get")["version"])
"""

import argparse
import itertools
import json
import os
import subprocess
import sys


class RpcError(Exception):
    """An error answer: code and message as the server sent them."""

    def __init__(self, code, message):
        super().__init__(f"{message} (code {code})")
        self.code = code
        self.message = message


class ValmoraClient:
    """Drives one server process over its standard streams."""

    def __init__(self, server="valmora_rpc_server", env=None):
        self._process = subprocess.Popen(
            [server],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            env=env if env is not None else os.environ.copy(),
        )
        self._ids = itertools.count(1)
        # Requests sent and not yet answered, oldest first. The server answers
        # in the order of the requests, so an answer whose id is null (a line
        # it could not read) belongs to the oldest one.
        self._pending = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Closes the server's input, which ends it, and waits for it."""
        if self._process.stdin and not self._process.stdin.closed:
            self._process.stdin.close()
        status = self._process.wait()
        self._process.stdout.close()
        return status

    def send_line(self, line):
        """Sends one raw line and returns the decoded answer to it."""
        token = object()
        self._pending.append((token, None))
        self._write(line)
        return self._read_answer_for(token)

    def call(self, method, params=None):
        """Calls `method` and returns its result, or raises RpcError."""
        token = self._send_call(method, params)
        return self._result_of(self._read_answer_for(token))

    def call_all(self, calls):
        """Sends every (method, params) call at once, then reads the answers.

        Returns one item per call, in order: its result, or the RpcError it
        got. The server works on as many of them at once as
        VALMORA_MAX_CONCURRENT_REQUESTS allows, so that their waits on the
        price API overlap; the answers still come in the order of the calls.
        """
        tokens = [self._send_call(method, params) for method, params in calls]
        results = []
        for token in tokens:
            try:
                results.append(self._result_of(self._read_answer_for(token)))
            except RpcError as error:
                results.append(error)
        return results

    def _send_call(self, method, params):
        request_id = next(self._ids)
        request = {"jsonrpc": "2.0", "id": request_id, "method": method}
        if params is not None:
            request["params"] = params
        # ensure_ascii writes every non-ASCII character as an escape, so a
        # lone surrogate (a cut emoji) cannot make the line invalid UTF-8,
        # which would end the server; it is answered with a parse error.
        token = object()
        self._pending.append((token, request_id))
        self._write(json.dumps(request, ensure_ascii=True))
        return token

    @staticmethod
    def _result_of(answer):
        if "error" in answer:
            raise RpcError(answer["error"]["code"], answer["error"]["message"])
        return answer["result"]

    def _write(self, line):
        self._process.stdin.write(line.encode("utf-8") + b"\n")
        self._process.stdin.flush()

    def _read_answer_for(self, token):
        while True:
            # One answer can be tens of megabytes: readline has no limit.
            line = self._process.stdout.readline()
            if not line:
                self._pending.clear()
                raise ConnectionError(
                    f"the server ended (status {self._process.wait()}) before answering"
                )
            answer = json.loads(line)
            oldest, expected_id = self._pending.pop(0)
            # A null id is a line the server could not read; it still
            # answers the oldest request, as answers keep the input's order.
            answer_id = answer.get("id")
            if expected_id is not None and answer_id is not None and answer_id != expected_id:
                raise RuntimeError(f"answer for id {answer_id!r} while waiting for {expected_id!r}")
            if oldest is token:
                return answer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", default="valmora_rpc_server", help="the server program")
    parser.add_argument("branch_ids", nargs="*", help="branch ids for the price query")
    args = parser.parse_args()

    with ValmoraClient(args.server) as client:
        try:
            print("price API version:", client.call("version.get")["version"])
            vendors = client.call("vendor.get")["vendors"]
            print("vendor branches:", len(vendors))
            branch_ids = args.branch_ids or [vendor["branch_id"] for vendor in vendors[:2]]
            page = client.call(
                "product-prices.current-day.get",
                {"branchIds": branch_ids, "orderBy": "price", "sortOrder": "asc",
                 "onlyInMyBranches": True, "page": 0, "size": 3},
            )["product_prices"]
            print(f"cheapest of {page['count']} products at {', '.join(branch_ids)}:")
            for item in page["content"]:
                prices = [p["promoPrice"] or p["price"] for p in item["prices"]]
                print(f"  {item['productDetails']['productName']}: {min(prices):.2f}")
            # One call per branch, sent together: with
            # VALMORA_MAX_CONCURRENT_REQUESTS above 1 their waits overlap.
            counts = client.call_all(
                [("product-prices.current-day.get", {"branchIds": [branch_id], "size": 1})
                 for branch_id in branch_ids])
            for branch_id, counted in zip(branch_ids, counts):
                shown = counted if isinstance(counted, RpcError) else counted["product_prices"]["count"]
                print(f"products at {branch_id}: {shown}")
            # Errors come back as RpcError with the server's code and message.
            try:
                client.call("product-prices.current-day.get", {"branchIds": []})
            except RpcError as error:
                print("an empty branch list is refused:", error)
        except RpcError as error:
            print("error:", error, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
