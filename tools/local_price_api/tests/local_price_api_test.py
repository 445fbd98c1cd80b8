#!/usr/bin/env python3
"""Tests of valmora_local_price_api: the data it serves, every query
parameter, its 400 answers, its misbehaviour switches, HTTPS with its
throw-away CA, parallel clients and clients that go away mid-answer.

The programs come from the environment: VALMORA_LOCAL_PRICE_API and
VALMORA_RPC_SERVER (the server, for the checks that go through it).
"""

import http.client
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from local_price_api import LocalPriceApi, LocalPriceApiError  # noqa: E402

PROGRAM = os.environ["VALMORA_LOCAL_PRICE_API"]
SERVER = os.environ["VALMORA_RPC_SERVER"]
DATE = "2026-03-30"
PRICES = "/api/product-prices/current-day"
U64_MAX = 18446744073709551615


def fetch(api, path, params=None):
    """GET `path` with `params`; returns (status, body bytes)."""
    if params:
        path += "?" + urllib.parse.urlencode(params)
    if api.https:
        context = ssl.create_default_context(cafile=api.ca_file)
        connection = http.client.HTTPSConnection("127.0.0.1", api.port, context=context, timeout=30)
    else:
        connection = http.client.HTTPConnection("127.0.0.1", api.port, timeout=30)
    try:
        connection.request("GET", path)
        response = connection.getresponse()
        return response.status, response.read()
    finally:
        connection.close()


def fetch_json(api, path, params=None, status=200):
    got_status, body = fetch(api, path, params)
    if got_status != status:
        raise AssertionError(f"{path} {params}: status {got_status}, body {body[:300]!r}")
    return json.loads(body)


def page(api, **params):
    return fetch_json(api, PRICES, params)


def rpc(env, *lines):
    """Sends request lines to a fresh server; returns its decoded answers."""
    completed = subprocess.run(
        [SERVER], input="".join(line + "\n" for line in lines).encode(),
        capture_output=True, env=env, timeout=60, check=True,
    )
    return [json.loads(line) for line in completed.stdout.splitlines()]


def lowest_price(item):
    prices = [p["promoPrice"] if p.get("promoPrice") is not None else p["price"]
              for p in item["prices"]]
    return min(prices) if prices else None


class CatalogueAndQueries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.api = LocalPriceApi(PROGRAM, "--http", "--date", DATE)
        vendors = fetch_json(cls.api, "/api/vendor-branch")
        cls.company_of = {v["branchId"]: v["companyId"] for v in vendors}
        cls.vendors = vendors

    @classmethod
    def tearDownClass(cls):
        cls.api.stop()

    def all_items(self, **params):
        return page(self.api, size=1000, **params)["content"]

    def test_vendor_branches_are_complete_and_realistic(self):
        self.assertEqual(len(self.vendors), 30)
        self.assertEqual(len(self.company_of), 30, "branch ids are unique")
        self.assertEqual(len(set(self.company_of.values())), 5)
        self.assertGreaterEqual(len({v["address"]["city"] for v in self.vendors}), 8)
        for vendor in self.vendors:
            self.assertIsInstance(vendor["branchName"], str)
            self.assertIsInstance(vendor["address"]["streetNumber"], str)
            self.assertTrue(-90 <= vendor["location"]["lat"] <= 90)
            self.assertTrue(-180 <= vendor["location"]["lng"] <= 180)
        self.assertTrue(any(not v["branchName"].isascii() for v in self.vendors))

    def test_version(self):
        self.assertIsInstance(fetch_json(self.api, "/api/version")["version"], str)

    def test_catalogue_has_the_variety_a_client_must_handle(self):
        items = self.all_items(branchIds="1001,2001,3001,4001,5001")
        self.assertGreaterEqual(len(items), 250)
        details = [item["productDetails"] for item in items]
        prices = [p for item in items for p in item["prices"]]
        self.assertTrue(any(not d["productName"].isascii() for d in details))
        self.assertTrue(any("productDescription" not in d for d in details), "a missing member")
        self.assertTrue(any(d.get("picture", 1) is None for d in details), "a null member")
        self.assertTrue(any(d["packageSize"] is None for d in details))
        self.assertTrue(any(d.get("distributors") for d in details))
        self.assertTrue(any("distributors" not in d for d in details))
        self.assertTrue(any(d["countrySpecifications"].get("slaughter") for d in details))
        self.assertTrue(any(p.get("promoPrice") is not None and p["promoFrom"] <= DATE <= p["promoTo"]
                            for p in prices))
        self.assertTrue(any("promoPrice" not in p for p in prices), "some feeds omit members")
        self.assertTrue(any(p.get("promoPrice", 0) is None for p in prices), "others send null")
        for item in items:
            self.assertEqual(item["reportDate"], DATE)
            ean = item["ean"]
            checksum = sum(int(d) * (1 if i % 2 == 0 else 3) for i, d in enumerate(ean[:12]))
            self.assertEqual((10 - checksum % 10) % 10, int(ean[12]), ean)

    def test_default_order_is_by_name_and_lists_every_product(self):
        result = page(self.api, branchIds="1001", size=1000)
        names = [item["productDetails"]["productName"] for item in result["content"]]
        self.assertEqual(result["count"], len(names))
        folded = [n.lower().replace("ä", "a").replace("ö", "o").replace("ü", "u") for n in names]
        self.assertEqual(folded[:20], sorted(folded[:20]))
        self.assertTrue(any(not item["prices"] for item in result["content"]),
                        "without onlyInMyBranches, products the branch does not sell are listed")

    def test_orderings_in_both_directions(self):
        for order_by, key in (("price", lowest_price), ("ean", lambda item: item["ean"])):
            for direction in ("asc", "desc"):
                with self.subTest(order_by=order_by, direction=direction):
                    items = self.all_items(branchIds="1001,2002", orderBy=order_by,
                                           sortOrder=direction)
                    keys = [key(item) for item in items]
                    priced = [k for k in keys if k is not None]
                    if order_by == "price":
                        self.assertEqual(keys[len(priced):], [None] * (len(keys) - len(priced)),
                                         "items without a price come last")
                    self.assertEqual(priced, sorted(priced, reverse=direction == "desc"))
        # Names sort with their accents folded (see the default order above);
        # every name is unique, so descending is ascending reversed.
        names = {direction: [item["productDetails"]["productName"]
                             for item in self.all_items(branchIds="1001,2002",
                                                        orderBy="productName",
                                                        sortOrder=direction)]
                 for direction in ("asc", "desc")}
        self.assertEqual(len(set(names["asc"])), len(names["asc"]))
        self.assertEqual(names["desc"], names["asc"][::-1])

    def test_only_in_my_branches_keeps_products_sold_there(self):
        everything = page(self.api, branchIds="3003", size=1000)
        sold = page(self.api, branchIds="3003", onlyInMyBranches="true", size=1000)
        self.assertLess(sold["count"], everything["count"])
        for item in sold["content"]:
            self.assertEqual([p["branchId"] for p in item["prices"]], ["3003"])
        self.assertEqual(page(self.api, branchIds="3003", onlyInMyBranches="false")["count"],
                         everything["count"])

    def test_categories_split_the_catalogue(self):
        total = page(self.api, branchIds="1001")["count"]
        counts = [page(self.api, branchIds="1001", categoryId=c)["count"] for c in range(1, 13)]
        self.assertTrue(all(counts))
        self.assertEqual(sum(counts), total)
        self.assertEqual(page(self.api, branchIds="1001", categoryId=99)["count"], 0)
        self.assertEqual(page(self.api, branchIds="1001", categoryId=U64_MAX)["count"], 0)

    def test_group_by_vendor_gives_one_item_per_product_and_company(self):
        items = self.all_items(branchIds="1001,1002,2001", groupByVendor="true",
                               onlyInMyBranches="true")
        companies = [item["companyId"] for item in items]
        self.assertEqual(companies, sorted(companies, key=["frischkorb", "sparmarkt-nord"].index))
        for item in items:
            self.assertTrue(item["prices"])
            for price in item["prices"]:
                self.assertEqual(self.company_of[price["branchId"]], item["companyId"])
        ungrouped = self.all_items(branchIds="1001,1002,2001", onlyInMyBranches="true")
        self.assertGreater(len(items), len(ungrouped))

    def test_pages_put_together_give_the_whole_list(self):
        whole = self.all_items(branchIds="2004,4002", orderBy="price")
        pieces = []
        for number in range(0, (len(whole) + 6) // 7):
            result = page(self.api, branchIds="2004,4002", orderBy="price", page=number, size=7)
            self.assertEqual((result["page"], result["size"], result["count"]),
                             (number, 7, len(whole)))
            pieces += result["content"]
        self.assertEqual(pieces, whole)
        for beyond in (len(whole), U64_MAX):
            result = page(self.api, branchIds="2004,4002", page=beyond, size=1000)
            self.assertEqual((result["content"], result["count"]), ([], len(whole)))

    def test_branch_lists(self):
        unknown = page(self.api, branchIds="9999")
        self.assertEqual((unknown["count"], unknown["content"]), (0, []))
        self.assertEqual(page(self.api, branchIds="9999,1001", size=1000),
                         page(self.api, branchIds="1001", size=1000))
        self.assertEqual(page(self.api, branchIds="1001,1001,,", size=1000),
                         page(self.api, branchIds="1001", size=1000))
        self.assertEqual(page(self.api, branchIds=" 1001")["count"], 0, "ids are taken as given")

    def test_malformed_parameters_get_400_with_a_json_error(self):
        cases = [
            {},
            {"branchIds": ""},
            {"branchIds": ","},
            {"branchIds": "1001", "page": "x"},
            {"branchIds": "1001", "page": "-1"},
            {"branchIds": "1001", "page": "1.5"},
            {"branchIds": "1001", "page": ""},
            {"branchIds": "1001", "page": str(U64_MAX + 1)},
            {"branchIds": "1001", "size": "0"},
            {"branchIds": "1001", "size": "1001"},
            {"branchIds": "1001", "sortOrder": "ASC"},
            {"branchIds": "1001", "orderBy": "name"},
            {"branchIds": "1001", "onlyInMyBranches": "yes"},
            {"branchIds": "1001", "groupByVendor": "1"},
            {"branchIds": "1001", "categoryId": "dairy"},
        ]
        for params in cases:
            with self.subTest(params=params):
                body = fetch_json(self.api, PRICES, params, status=400)
                self.assertEqual(body["status"], 400)
                self.assertIsInstance(body["message"], str)
        twice = PRICES + "?branchIds=1001&page=1&page=2"
        self.assertEqual(fetch(self.api, twice)[0], 400)
        body = fetch_json(self.api, "/api/nothing", status=404)
        self.assertEqual(body["status"], 404)

    def test_hostile_queries_never_stop_it(self):
        for query in ("branchIds=%FF%FE", "branchIds=" + "9," * 20000, "branchIds=1001&" + "x=1&" * 2000,
                      "branchIds=%00", "%%%", "branchIds=1001&orderBy=%E2%82%AC"):
            with self.subTest(query=query[:40]):
                status, _ = fetch(self.api, PRICES + "?" + query)
                self.assertIn(status, (200, 400, 414))
        self.assertEqual(fetch(self.api, "/api/version")[0], 200)


class Robustness(unittest.TestCase):
    def test_parallel_clients_get_the_same_answers(self):
        with LocalPriceApi(PROGRAM, "--date", DATE) as api:
            expected = fetch(api, PRICES, {"branchIds": "1001,2001", "size": 200})
            results = []

            def client():
                for _ in range(5):
                    results.append(fetch(api, PRICES, {"branchIds": "1001,2001", "size": 200}))

            threads = [threading.Thread(target=client) for _ in range(8)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual(len(results), 40)
            self.assertTrue(all(result == expected for result in results))

    def test_clients_that_go_away_mid_answer_do_not_stop_it(self):
        with LocalPriceApi(PROGRAM, "--http") as api:
            request = (f"GET {PRICES}?branchIds=1001,2001,3001,4001,5001&size=1000 HTTP/1.1\r\n"
                       f"Host: 127.0.0.1\r\n\r\n").encode()
            for _ in range(20):
                with socket.create_connection(("127.0.0.1", api.port)) as connection:
                    connection.sendall(request)
                    connection.recv(1000)
                    # A reset rather than an orderly close: the worst case.
                    connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                          b"\x01\x00\x00\x00\x00\x00\x00\x00")
            self.assertTrue(api.running())
            self.assertEqual(fetch(api, "/api/version")[0], 200)

    def test_a_connection_is_kept_for_many_requests(self):
        # A real server keeps a connection for hundreds of requests; closing
        # it every few would make a client under test reconnect far more
        # often than it does in production.
        for args in (["--http"], []):
            with self.subTest(args=args), LocalPriceApi(PROGRAM, *args) as api:
                if api.https:
                    context = ssl.create_default_context(cafile=api.ca_file)
                    connection = http.client.HTTPSConnection("127.0.0.1", api.port, context=context)
                else:
                    connection = http.client.HTTPConnection("127.0.0.1", api.port)
                connection.connect()
                first_socket = connection.sock
                for number in range(50):
                    connection.request("GET", "/api/version")
                    response = connection.getresponse()
                    response.read()
                    self.assertEqual(response.status, 200)
                    self.assertNotEqual(response.getheader("Connection", "").lower(), "close",
                                        f"closed after request {number + 1}")
                self.assertIs(connection.sock, first_socket, "one connection for all requests")
                connection.close()

    def test_a_stop_ends_it_while_clients_hold_connections_open(self):
        for args in (["--http"], []):
            with self.subTest(args=args):
                api = LocalPriceApi(PROGRAM, *args)
                temporary = api.ca_file
                held = []
                for _ in range(3):
                    raw = socket.create_connection(("127.0.0.1", api.port))
                    if api.https:
                        context = ssl.create_default_context(cafile=api.ca_file)
                        raw = context.wrap_socket(raw, server_hostname="127.0.0.1")
                    raw.sendall(b"GET /api/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    self.assertTrue(raw.recv(4096).startswith(b"HTTP/1.1 200"))
                    held.append(raw)
                self.assertEqual(api.stop(), 0)
                if temporary:
                    self.assertFalse(os.path.exists(temporary), "the temporary CA file is removed")
                for connection in held:
                    connection.close()

    def test_same_date_same_bytes(self):
        answers = []
        for _ in range(2):
            with LocalPriceApi(PROGRAM, "--http", "--date", DATE) as api:
                answers.append((fetch(api, "/api/vendor-branch"),
                                fetch(api, PRICES, {"branchIds": "1001,3004", "size": 1000})))
        self.assertEqual(answers[0], answers[1])


class HttpsAndCommandLine(unittest.TestCase):
    def test_the_ca_file_is_trusted_for_localhost_and_loopback(self):
        with LocalPriceApi(PROGRAM) as api:
            context = ssl.create_default_context(cafile=api.ca_file)
            for host in ("127.0.0.1", "localhost"):
                with self.subTest(host=host):
                    # The name is checked against the certificate alone: the socket goes to
                    # 127.0.0.1 either way, so that no /etc/hosts is needed for localhost.
                    connection = http.client.HTTPSConnection(host, api.port, context=context)
                    raw = socket.create_connection(("127.0.0.1", api.port))
                    connection.sock = context.wrap_socket(raw, server_hostname=host)
                    connection.request("GET", "/api/version")
                    self.assertEqual(connection.getresponse().status, 200)
                    connection.close()
            untrusting = ssl.create_default_context()
            with self.assertRaises(ssl.SSLError):
                connection = http.client.HTTPSConnection("127.0.0.1", api.port, context=untrusting)
                connection.request("GET", "/api/version")

    def test_ca_file_where_asked_and_temporary_one_removed_at_exit(self):
        folder = os.environ.get("TMPDIR", "/tmp")
        asked = os.path.join(folder, f"valmora-local-ca-{os.getpid()}.pem")
        with LocalPriceApi(PROGRAM, "--ca-file", asked) as api:
            self.assertEqual(api.ca_file, asked)
            with open(asked, encoding="ascii") as pem:
                self.assertIn("BEGIN CERTIFICATE", pem.read())
        self.assertTrue(os.path.exists(asked), "a file the user named stays")
        os.remove(asked)
        api = LocalPriceApi(PROGRAM)
        temporary = api.ca_file
        self.assertTrue(os.path.exists(temporary))
        self.assertEqual(api.stop(), 0)
        self.assertFalse(os.path.exists(temporary))

    def test_help_and_bad_options(self):
        shown = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, check=True)
        for word in ("--port", "--http", "--ca-file", "--date", "--status", "--delay", "--close",
                     "--not-json", "branchIds", "orderBy", "sortOrder", "onlyInMyBranches",
                     "categoryId", "groupByVendor", "page", "size", "SSL_CERT_FILE"):
            self.assertIn(word, shown.stdout)
        for arguments in (["--port", "65536"], ["--port"], ["--status", "99"], ["--status", "shop=503"],
                          ["--close", "everything"], ["--date", "2026-02-30"], ["--http", "--ca-file", "x"],
                          ["--delay", "-5"], ["--frobnicate"]):
            with self.subTest(arguments=arguments):
                refused = subprocess.run([PROGRAM, *arguments], capture_output=True, text=True)
                self.assertEqual(refused.returncode, 1)
                self.assertTrue(refused.stderr.startswith("valmora_local_price_api: "))
                self.assertEqual(refused.stdout, "")

    def test_a_port_in_use_is_reported(self):
        with LocalPriceApi(PROGRAM, "--http") as api:
            try:
                second = LocalPriceApi(PROGRAM, "--http", "--port", str(api.port))
            except LocalPriceApiError as error:
                self.assertIn("cannot listen", str(error))
            else:
                second.stop()
                self.fail("a second instance shares the busy port")


class Misbehaviour(unittest.TestCase):
    def server_answers(self, *switches):
        with LocalPriceApi(PROGRAM, *switches) as api:
            env = dict(os.environ, **api.client_environment())
            answers = rpc(env, '{"jsonrpc":"2.0","id":1,"method":"version.get"}',
                          '{"jsonrpc":"2.0","id":2,"method":"vendor.get"}',
                          '{"jsonrpc":"2.0","id":3,"method":"product-prices.current-day.get",'
                          '"params":{"branchIds":["1001"]}}')
            return api.port, [a.get("error", {}).get("message") for a in answers]

    def test_each_switch_for_one_endpoint_through_the_server(self):
        port, messages = self.server_answers("--status", "prices=503")
        self.assertEqual(messages[:2], [None, None])
        self.assertEqual(messages[2],
                         "Product prices source is unavailable: HTTP status server error "
                         f"(503 Service Unavailable) for url (https://127.0.0.1:{port}{PRICES}"
                         "?branchIds=1001)")
        _, messages = self.server_answers("--not-json", "vendors")
        self.assertEqual(messages[0], None)
        self.assertTrue(messages[1].startswith("Vendor response is invalid: error decoding response body"))
        _, messages = self.server_answers("--close", "version")
        self.assertTrue(messages[0].startswith("Version response is invalid: request or response body error"))
        self.assertEqual(messages[1:], [None, None])
        _, messages = self.server_answers("--status", "404")
        self.assertEqual(messages, ["Version not found", "Vendor not found", "Product prices not found"])

    def test_status_below_400_keeps_the_body(self):
        with LocalPriceApi(PROGRAM, "--http", "--status", "version=203") as api:
            status, body = fetch(api, "/api/version")
            self.assertEqual((status, json.loads(body)["version"]), (203, "3.4.1"))

    def test_delay_holds_the_answer_back(self):
        with LocalPriceApi(PROGRAM, "--http", "--delay", "vendors=700") as api:
            started = time.monotonic()
            self.assertEqual(fetch(api, "/api/vendor-branch")[0], 200)
            self.assertGreaterEqual(time.monotonic() - started, 0.7)
            env = dict(os.environ, VALMORA_TIMEOUT_MS="100", **api.client_environment())
            answers = rpc(env, '{"jsonrpc":"2.0","id":1,"method":"vendor.get"}',
                          '{"jsonrpc":"2.0","id":2,"method":"version.get"}')
            self.assertTrue(answers[0]["error"]["message"].startswith(
                "Vendor source is unavailable: error sending request"))
            self.assertEqual(answers[1]["result"], {"version": "3.4.1"})


if __name__ == "__main__":
    unittest.main(verbosity=2)
