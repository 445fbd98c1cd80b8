#!/usr/bin/env python3
"""Runs the demonstration's session driver (scripts/demo_session.py) as
scripts/demo.sh does: the scripted session over HTTPS, request lines piped
in instead, and a local price API that does not come up.

The programs come from the environment: VALMORA_RPC_SERVER,
VALMORA_MCP_SERVER and VALMORA_LOCAL_PRICE_API.
"""

import json
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
DRIVER = os.path.join(ROOT, "scripts", "demo_session.py")
SERVER = os.environ["VALMORA_RPC_SERVER"]
MCP_SERVER = os.environ["VALMORA_MCP_SERVER"]
LOCAL_API = os.environ["VALMORA_LOCAL_PRICE_API"]


def run_demo(local_api=LOCAL_API, stdin=subprocess.DEVNULL, text_in=None, more=()):
    return subprocess.run([sys.executable, DRIVER, "--server", SERVER, "--local-api", local_api,
                           *more],
                          stdin=stdin, input=text_in, capture_output=True, text=True, timeout=120)


def answers(output):
    """The pretty-printed answers of the output, decoded."""
    blocks = re.findall(r"^<<< (\{.*?^\})$", output, re.MULTILINE | re.DOTALL)
    return [json.loads(block) for block in blocks]


class DemoSession(unittest.TestCase):
    def test_the_scripted_session(self):
        run = run_demo()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(run.stdout, r"local price API at https://127\.0\.0\.1:\d+/, its CA in ")
        titles = re.findall(r"^== \d+\. (.*)$", run.stdout, re.MULTILINE)
        self.assertEqual(len(titles), 8)
        self.assertEqual(titles[0], "The version of the price API")
        got = answers(run.stdout)
        self.assertEqual(len(got), 8)
        self.assertEqual(got[0]["result"], {"version": "3.4.1"})
        self.assertEqual(got[1]["result"]["vendors"][-1], "... 28 more", "long lists are cut")
        pages = [a["result"]["product_prices"] for a in got[2:4]]
        self.assertEqual([p["page"] for p in pages], [0, 1])
        self.assertNotEqual(pages[0]["content"], pages[1]["content"])
        self.assertEqual(got[5]["result"]["product_prices"]["count"], 0)
        self.assertEqual(got[6]["error"]["code"], -32602)
        self.assertIn("(the local price API is stopped)", run.stdout)
        self.assertTrue(got[7]["error"]["message"].startswith(
            "Vendor source is unavailable: error sending request for url (https://127.0.0.1:"))

    def test_the_mcp_session_follows_the_scripted_one(self):
        run = run_demo(more=("--mcp-server", MCP_SERVER))
        self.assertEqual(run.returncode, 0, run.stderr)
        mcp_output = run.stdout[run.stdout.index("\nMCP session: "):]
        titles = re.findall(r"^== MCP \d+\. (.*)$", mcp_output, re.MULTILINE)
        self.assertEqual(len(titles), 5)
        self.assertIn("(a notification: no answer)", mcp_output)
        got = answers(mcp_output)
        self.assertEqual(len(got), 4)
        self.assertEqual(got[0]["result"]["protocolVersion"], "2025-11-25")
        self.assertEqual([tool["name"] for tool in got[1]["result"]["tools"]],
                         ["version_get", "vendor_get", "product_prices_current_day_get"])
        page = got[2]["result"]["structuredContent"]["product_prices"]
        self.assertEqual((page["page"], page["size"], len(page["content"])), (0, 2, 2))
        self.assertEqual(got[3]["result"]["isError"], True)
        self.assertEqual(len(answers(run.stdout)), 8 + 4, "the scripted session ran first")

    def test_piped_lines_replace_the_script(self):
        run = run_demo(stdin=None, text_in='{"jsonrpc":"2.0","id":"x","method":"version.get"}\n\n'
                                           'not json\n')
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(answers(run.stdout), [
            {"jsonrpc": "2.0", "id": "x", "result": {"version": "3.4.1"}},
            {"jsonrpc": "2.0", "id": None, "error": {"code": -32700, "message": "Parse error"}},
        ])

    def test_a_local_price_api_that_does_not_come_up_stops_it_clearly(self):
        for program in ("/bin/false", os.path.join(ROOT, "no-such-program")):
            with self.subTest(program=program):
                run = run_demo(local_api=program)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stdout, "")
                self.assertTrue(run.stderr.startswith("demo: the local price API did not come up: "),
                                run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
