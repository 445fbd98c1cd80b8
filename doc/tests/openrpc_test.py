#!/usr/bin/env python3
"""Tests of openrpc.json, the OpenRPC description of the server's methods.

The document must be a valid OpenRPC document (checked against local copies
of the meta-schemas, never the network), and it must describe what the
server really does: the test starts the local price API and the server,
sends each example request and every request of the demonstration, and
checks each real answer against the document's result schema or its list of
errors. So the document cannot drift from the server.

The programs come from the environment: VALMORA_RPC_SERVER and
VALMORA_LOCAL_PRICE_API.
"""

import copy
import json
import os
import re
import subprocess
import sys
import unittest
import warnings

import jsonschema

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "local_price_api"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from local_price_api import LocalPriceApi  # noqa: E402
from demo_session import STOP_PRICE_API, read_session  # noqa: E402

META_SCHEMAS = os.path.join(ROOT, "doc", "meta_schemas")
README = os.path.join(ROOT, "README.md")
EXAMPLE_DATE = "2026-03-30"  # the date the examples were taken on


def load(path):
    with open(path, encoding="utf-8") as file:
        return json.load(file)


DOCUMENT = load(os.path.join(ROOT, "openrpc.json"))
OPENRPC_META = load(os.path.join(META_SCHEMAS, "open-rpc-meta-schema.json"))
SCHEMA_TOOLS_META = load(os.path.join(META_SCHEMAS, "json-schema-tools-meta-schema.json"))
DRAFT_07 = load(os.path.join(META_SCHEMAS, "json-schema-draft-07.json"))


def refuse_network(uri):
    raise AssertionError(f"a schema asked for {uri}, which has no local copy")


def resolver_for(root_schema, base_uri=""):
    store = {
        "https://meta.open-rpc.org/": OPENRPC_META,
        "https://meta.json-schema.tools": SCHEMA_TOOLS_META,
        "https://meta.json-schema.tools/": SCHEMA_TOOLS_META,
        "http://json-schema.org/draft-07/schema": DRAFT_07,
        "http://json-schema.org/draft-07/schema#": DRAFT_07,
    }
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return jsonschema.RefResolver(base_uri, root_schema, store=store,
                                      handlers={"http": refuse_network, "https": refuse_network})


def meta_schema_errors(document):
    validator = jsonschema.Draft7Validator(OPENRPC_META, resolver=resolver_for(OPENRPC_META))
    return [error.message for error in validator.iter_errors(document)]


def readme_text():
    with open(README, encoding="utf-8") as file:
        return file.read()


def readme_request_lines():
    """The requests the README shows: indented lines of JSON with a method."""
    return [line.strip() for line in readme_text().splitlines()
            if line.startswith("    {") and '"method"' in line]


def methods():
    return {method["name"]: method for method in DOCUMENT["methods"]}


def schema_errors(schema, value):
    """Errors of `value` against `schema`, whose $refs point into the document."""
    validator = jsonschema.Draft7Validator(schema, resolver=resolver_for(DOCUMENT))
    return [f"{'/'.join(map(str, error.absolute_path))}: {error.message}"
            for error in validator.iter_errors(value)]


def message_pattern(template):
    """A listed error message as a pattern: <...> stands for any text."""
    parts = re.split(r"<[^>]*>", template)
    return re.compile(".*".join(re.escape(part) for part in parts), re.DOTALL)


def is_example_of(example, real):
    """Whether `real` is `example`, where an example may shorten a list."""
    if isinstance(example, dict):
        return (isinstance(real, dict) and example.keys() == real.keys()
                and all(is_example_of(example[k], real[k]) for k in example))
    if isinstance(example, list):
        return (isinstance(real, list) and len(example) <= len(real)
                and all(is_example_of(e, r) for e, r in zip(example, real)))
    return type(example) is type(real) and example == real


class Server:
    """One server process, asked one line at a time."""

    def __init__(self, api):
        env = dict(os.environ, **api.client_environment())
        self.process = subprocess.Popen([os.environ["VALMORA_RPC_SERVER"]], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env)

    def ask(self, request_line):
        self.process.stdin.write(request_line.encode() + b"\n")
        self.process.stdin.flush()
        return json.loads(self.process.stdout.readline())

    def close(self):
        self.process.stdin.close()
        status = self.process.wait(timeout=30)
        self.process.stdout.close()
        return status


class DocumentIsValidOpenRpc(unittest.TestCase):
    def test_the_document_passes_the_meta_schema(self):
        self.assertEqual(meta_schema_errors(DOCUMENT), [])

    def test_the_meta_schema_catches_broken_documents(self):
        # Proves that the meta-schema and the ones it points at are in use.
        broken = []
        without_params = copy.deepcopy(DOCUMENT)
        del without_params["methods"][0]["params"]
        broken.append(without_params)
        wrong_structure = copy.deepcopy(DOCUMENT)
        wrong_structure["methods"][2]["paramStructure"] = "by-nothing"
        broken.append(wrong_structure)
        bad_embedded_schema = copy.deepcopy(DOCUMENT)
        bad_embedded_schema["components"]["schemas"]["Vendor"]["required"] = "branch_id"
        broken.append(bad_embedded_schema)
        for document in broken:
            self.assertNotEqual(meta_schema_errors(document), [])

    def test_embedded_schemas_are_draft_07_schemas(self):
        embedded = list(DOCUMENT["components"]["schemas"].values())
        for method in DOCUMENT["methods"]:
            embedded += [param["schema"] for param in method["params"]]
            embedded.append(method["result"]["schema"])
        draft_07 = jsonschema.Draft7Validator(DRAFT_07, resolver=resolver_for(DRAFT_07))
        for schema in embedded:
            self.assertEqual([e.message for e in draft_07.iter_errors(schema)], [])

    def test_examples_fit_their_schemas(self):
        for method in DOCUMENT["methods"]:
            params = {param["name"]: param for param in method["params"]}
            self.assertEqual(len(method["examples"]), 1, method["name"])
            for example in method["examples"]:
                with self.subTest(method=method["name"]):
                    for param in example["params"]:
                        self.assertEqual(schema_errors(params[param["name"]]["schema"], param["value"]), [])
                    self.assertEqual(
                        schema_errors(method["result"]["schema"], example["result"]["value"]), [])

    def test_every_method_of_the_server_is_described(self):
        self.assertEqual(sorted(methods()),
                         ["product-prices.current-day.get", "vendor.get", "version.get"])
        prices = methods()["product-prices.current-day.get"]
        self.assertEqual([p["name"] for p in prices["params"]],
                         ["branchIds", "orderBy", "sortOrder", "onlyInMyBranches", "categoryId",
                          "groupByVendor", "page", "size"], "the order of the positional form")

    def test_descriptions_speak_of_the_price_service_not_the_local_stand_in(self):
        # Examples were taken against the local price API and may say so.
        def texts(value):
            if isinstance(value, dict):
                for name, member in value.items():
                    if name in ("description", "summary") and isinstance(member, str):
                        yield member
                    elif name != "examples":
                        yield from texts(member)
            elif isinstance(value, list):
                for element in value:
                    yield from texts(element)

        described = list(texts(DOCUMENT))
        self.assertGreater(len(described), 20)
        for text in described:
            self.assertNotIn("local price API", text)

    def test_the_readme_lists_the_prices_params_in_the_positional_order(self):
        order = [p["name"] for p in methods()["product-prices.current-day.get"]["params"]]
        text = readme_text()
        start = text.index("`product-prices.current-day.get` needs params:")
        paragraph = text[start:text.index("\n\n", start)]
        named = [name for name in re.findall(r"`([A-Za-z]+)`", paragraph) if name in order]
        self.assertEqual(named, order)


class RealAnswersFitTheDocument(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.next_id = 1000

    def check_answer(self, request, answer):
        """Checks one real answer against the document; returns the result."""
        method = methods()[request["method"]]
        self.assertEqual(answer["jsonrpc"], "2.0")
        self.assertEqual(answer["id"], request["id"])
        self.assertEqual(len(answer), 3, "exactly one of result and error")
        if "result" in answer:
            self.assertEqual(schema_errors(method["result"]["schema"], answer["result"]), [],
                             request)
            return answer["result"]
        error = answer["error"]
        self.assertEqual(sorted(error), ["code", "message"], "no data member")
        listed = [e for e in method["errors"] if e["code"] == error["code"]]
        self.assertTrue(any(message_pattern(e["message"]).fullmatch(error["message"]) for e in listed),
                        f"{request['method']}: {error} is not among the document's errors")
        return None

    def ask_all(self, api, lines):
        server = Server(api)
        try:
            for line in lines:
                request = json.loads(line)
                self.check_answer(request, server.ask(line))
        finally:
            self.assertEqual(server.close(), 0)

    def request_line(self, method, params=None):
        self.__class__.next_id += 1
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            request["params"] = params
        return json.dumps(request, ensure_ascii=False)

    def test_each_example_by_name_and_by_position(self):
        with LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"], "--date", EXAMPLE_DATE) as api:
            server = Server(api)
            for method in DOCUMENT["methods"]:
                for example in method["examples"]:
                    by_name = {p["name"]: p["value"] for p in example["params"]}
                    forms = [by_name or None]
                    if method["params"]:
                        forms.append([by_name.get(p["name"]) for p in method["params"]])
                    for params in forms:
                        with self.subTest(method=method["name"], params=params):
                            line = self.request_line(method["name"], params)
                            result = self.check_answer(json.loads(line), server.ask(line))
                            self.assertTrue(is_example_of(example["result"]["value"], result),
                                            "the example shows a real answer")
            self.assertEqual(server.close(), 0)

    def test_every_request_of_the_demonstration(self):
        steps = read_session(os.path.join(ROOT, "scripts", "demo_session.txt"))
        self.assertGreater(len(steps), 5)
        with LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"]) as api:
            server = Server(api)
            for title, line in steps:
                if line == STOP_PRICE_API:
                    api.stop()
                    continue
                with self.subTest(title=title):
                    self.check_answer(json.loads(line), server.ask(line))
            self.assertEqual(server.close(), 0)

    def test_every_request_of_the_readme_gets_a_result(self):
        lines = readme_request_lines()
        self.assertGreaterEqual(len(lines), 4)
        with LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"], "--date", EXAMPLE_DATE) as api:
            server = Server(api)
            for line in lines:
                with self.subTest(line=line):
                    result = self.check_answer(json.loads(line), server.ask(line))
                    self.assertIsNotNone(result, "an error instead of a result")
            self.assertEqual(server.close(), 0)

    def test_large_pages_and_every_param_form(self):
        all_branches = [f"{company}00{n}" for company in range(1, 6) for n in range(1, 7)]
        lines = [
            self.request_line("vendor.get"),
            self.request_line("product-prices.current-day.get",
                              {"branchIds": all_branches, "size": 1000, "groupByVendor": True}),
            self.request_line("product-prices.current-day.get",
                              {"branchIds": all_branches[:3], "size": 1000, "orderBy": "unitPrice",
                               "sortOrder": {"desc": None}, "onlyInMyBranches": False,
                               "groupByVendor": None, "page": 0, "categoryId": 5}),
            self.request_line("product-prices.current-day.get",
                              [["4001", ""], "ean", None, None, 12, False, None, 500]),
            self.request_line("product-prices.current-day.get", {"branchIds": ["1001"], "size": 0}),
            self.request_line("product-prices.current-day.get", {"branchIds": []}),
            self.request_line("product-prices.current-day.get", {"branchIds": ["1001"], "page": -1}),
            self.request_line("product-prices.current-day.get", [["1001"]]),
            self.request_line("product-prices.current-day.get"),
            self.request_line("version.get", {"ignored": [1, 2, 3]}),
        ]
        with LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"]) as api:
            self.ask_all(api, lines)

    def test_remote_failures_are_among_the_listed_errors(self):
        lines = [self.request_line("version.get"), self.request_line("vendor.get"),
                 self.request_line("product-prices.current-day.get", {"branchIds": ["1001"]})]
        for switches in (["--status", "503"], ["--status", "404"], ["--status", "429"],
                         ["--not-json", "all"], ["--close", "all"]):
            with self.subTest(switches=switches):
                with LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"], *switches) as api:
                    self.ask_all(api, lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
