#!/usr/bin/env python3
"""Runs the Python client example against the local price API: the program
as a user runs it, and the client class on the traps of the protocol (answers
whose id is null, a cut emoji, error answers, a large answer).

The programs come from the environment: VALMORA_RPC_SERVER and
VALMORA_LOCAL_PRICE_API.
"""

import os
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CLIENT = os.path.join(ROOT, "examples", "python", "valmora_client.py")
sys.path.insert(0, os.path.join(ROOT, "tools", "local_price_api"))
sys.path.insert(0, os.path.dirname(CLIENT))
from local_price_api import LocalPriceApi  # noqa: E402
from valmora_client import RpcError, ValmoraClient  # noqa: E402

SERVER = os.environ["VALMORA_RPC_SERVER"]


class PythonClientExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.api = LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"])
        cls.env = dict(os.environ, **cls.api.client_environment())

    @classmethod
    def tearDownClass(cls):
        cls.api.stop()

    def test_the_program_as_a_user_runs_it(self):
        for branches in ([], ["3001", "4002"]):
            with self.subTest(branches=branches):
                run = subprocess.run([sys.executable, CLIENT, "--server", SERVER, *branches],
                                     env=self.env, capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                lines = run.stdout.splitlines()
                self.assertEqual(lines[0], "price API version: 3.4.1")
                self.assertEqual(lines[1], "vendor branches: 30")
                self.assertRegex(lines[2], r"^cheapest of \d+ products at ")
                self.assertEqual(len([line for line in lines if line.startswith("  ")]), 3)
                self.assertEqual(lines[-1], "an empty branch list is refused: branchIds must "
                                            "contain at least one branch id (code -32602)")

    def test_the_program_reports_a_failing_price_api(self):
        env = dict(self.env, VALMORA_BASE_URI="https://127.0.0.1:9/")
        run = subprocess.run([sys.executable, CLIENT, "--server", SERVER], env=env,
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 1)
        self.assertIn("Version source is unavailable: error sending request", run.stderr)

    def test_answers_with_a_null_id_still_reach_their_caller(self):
        with ValmoraClient(SERVER, self.env) as client:
            self.assertEqual(client.send_line("not json")["error"]["code"], -32700)
            notification = client.send_line('{"jsonrpc":"2.0","method":"version.get"}')
            self.assertIsNone(notification["id"])
            # A cut emoji: the lone surrogate gets a parse error, matched to
            # this call although its id is null.
            with self.assertRaises(RpcError) as raised:
                client.call("product-prices.current-day.get", {"branchIds": ["1001"], "orderBy": "\ud83d"})
            self.assertEqual(raised.exception.code, -32700)
            self.assertEqual(client.call("version.get"), {"version": "3.4.1"})

    def test_calls_sent_together_get_the_answers_of_calls_sent_one_by_one(self):
        calls = [("product-prices.current-day.get", {"branchIds": [branch], "size": 2})
                 for branch in ("1001", "2002", "3001")]
        calls.insert(1, ("product-prices.current-day.get", {"branchIds": []}))
        calls.append(("version.get", None))
        with ValmoraClient(SERVER, self.env) as client:
            one_by_one = []
            for method, params in calls:
                try:
                    one_by_one.append(client.call(method, params))
                except RpcError as error:
                    one_by_one.append((error.code, error.message))
        for at_once in ("1", "4"):
            with self.subTest(at_once=at_once):
                env = dict(self.env, VALMORA_MAX_CONCURRENT_REQUESTS=at_once)
                with ValmoraClient(SERVER, env) as client:
                    together = [(item.code, item.message) if isinstance(item, RpcError) else item
                                for item in client.call_all(calls)]
                    self.assertEqual(client.close(), 0)
                self.assertEqual(together, one_by_one)

    def test_errors_and_large_answers(self):
        with ValmoraClient(SERVER, self.env) as client:
            with self.assertRaises(RpcError) as raised:
                client.call("price.get")
            self.assertEqual((raised.exception.code, raised.exception.message), (-32601, "Method not found"))
            branches = [f"{company}00{n}" for company in range(1, 6) for n in range(1, 7)]
            page = client.call("product-prices.current-day.get",
                               {"branchIds": branches, "groupByVendor": True, "size": 1000})
            self.assertEqual(len(page["product_prices"]["content"]), 1000)
            self.assertEqual(client.call("vendor.get")["vendors"][0]["branch_id"], "1001")
            self.assertEqual(client.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
