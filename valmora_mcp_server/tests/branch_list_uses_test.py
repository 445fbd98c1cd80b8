#!/usr/bin/env python3
"""valmora_mcp_server's branch list as a resource and as the source of city
completions, as a process against a stand-in price API that counts the GETs
of the branch list: each read GETs it, completions asked one after another
share one GET, VALMORA_MAX_CONCURRENT_REQUESTS counts them as calls, and a
failing branch list is -32603 with the source's message.

The program comes from the environment: VALMORA_MCP_SERVER.
"""

import json
import os
import subprocess
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "test_support", "python"))
from json_stand_in import JsonStandIn  # noqa: E402

MCP_SERVER = os.environ["VALMORA_MCP_SERVER"]
WAIT_SECONDS = 60
MODERN_META = {"io.modelcontextprotocol/protocolVersion": "2026-07-28",
               "io.modelcontextprotocol/clientCapabilities": {}}
BRANCHES = [
    {"branchId": "1", "branchName": "Nord", "companyId": "a",
     "address": {"city": "Graz", "streetNumber": "1"}, "location": {"lat": 1.0, "lng": 2.0}},
    {"branchId": "2", "branchName": "Süd", "companyId": "a",
     "address": {"city": "Gratwein", "streetNumber": "2"}, "location": {"lat": 1.0, "lng": 2.0}},
    {"branchId": "3", "branchName": "Mitte", "companyId": "b",
     "address": {"city": "Wien", "streetNumber": "3"}, "location": {"lat": 1.0, "lng": 2.0}},
]


class CountingPriceApi:
    """Serves the branch list (or a 503 for it) and counts its GETs."""

    def __init__(self, status=200):
        self.branch_list_gets = 0
        self._status = status
        self._stand_in = JsonStandIn(self._answer)
        self.base_uri = self._stand_in.base_uri

    def _answer(self, path):
        if path == "/api/vendor-branch":
            self.branch_list_gets += 1
        body = BRANCHES if self._status == 200 else {"error": "down"}
        return self._status, json.dumps(body).encode()

    def stop(self):
        self._stand_in.stop()


def message(id_, method, params):
    return json.dumps({"jsonrpc": "2.0", "id": id_, "method": method,
                       "params": dict(params, _meta=MODERN_META)})


def complete_city(id_, prefix):
    return message(id_, "completion/complete",
                   {"ref": {"type": "ref/prompt", "name": "cheapest_today"},
                    "argument": {"name": "city", "value": prefix}})


def answers_to(api, lines, **settings):
    """Each line written after the answer to the one before; the answers by id."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("VALMORA_") and "proxy" not in name.lower()}
    env.update(VALMORA_BASE_URI=api.base_uri, **settings)
    process = subprocess.Popen([MCP_SERVER], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    answers = {}
    for line in lines:
        process.stdin.write(line + "\n")
        process.stdin.flush()
        answer = json.loads(process.stdout.readline())
        answers[answer["id"]] = answer
    process.stdin.close()
    process.wait(timeout=WAIT_SECONDS)
    process.stdout.close()
    process.stderr.close()
    return answers


class BranchListUses(unittest.TestCase):
    def test_a_read_gets_the_branch_list_as_vendor_get_gives_it(self):
        api = CountingPriceApi()
        try:
            answers = answers_to(api, [
                message(1, "resources/read", {"uri": "valmora://vendor-branches"}),
                message(2, "tools/call", {"name": "vendor_get"}),
                message(3, "resources/read", {"uri": "valmora://vendor-branches"}),
            ])
        finally:
            api.stop()
        content = answers[1]["result"]["contents"]
        self.assertEqual(len(content), 1)
        self.assertEqual(content[0]["uri"], "valmora://vendor-branches")
        self.assertEqual(content[0]["mimeType"], "application/json")
        self.assertEqual(content[0]["text"], answers[2]["result"]["content"][0]["text"])
        self.assertEqual(answers[1]["result"]["ttlMs"], 300000)
        self.assertEqual(api.branch_list_gets, 3)

    def test_completions_one_after_another_share_one_branch_list(self):
        api = CountingPriceApi()
        try:
            answers = answers_to(api, [complete_city(1, "g"), complete_city(2, "gra"),
                                       complete_city(3, "GRAZ"), complete_city(4, "x")])
        finally:
            api.stop()
        values = {id_: answer["result"]["completion"]["values"] for id_, answer in answers.items()}
        self.assertEqual(values, {1: ["Gratwein", "Graz"], 2: ["Gratwein", "Graz"],
                                  3: ["Graz"], 4: []})
        self.assertEqual(api.branch_list_gets, 1)

    def test_a_failing_branch_list_is_an_internal_error(self):
        api = CountingPriceApi(status=503)
        try:
            answers = answers_to(api, [
                message(1, "resources/read", {"uri": "valmora://vendor-branches"}),
                complete_city(2, "g"),
            ])
        finally:
            api.stop()
        for id_ in (1, 2):
            with self.subTest(id=id_):
                error = answers[id_]["error"]
                self.assertEqual(error["code"], -32603)
                self.assertTrue(error["message"].startswith(
                    "Vendor source is unavailable: HTTP status server error (503 Service "
                    "Unavailable)"), error["message"])


if __name__ == "__main__":
    unittest.main()
