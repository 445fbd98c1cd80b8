#!/usr/bin/env python3
"""--check of both programs as a user runs it: against the local price API
over HTTPS, through a SOCKS proxy, and against configurations that do not
work (nothing listening, a trust store that does not hold the API's CA, a
proxy variable that cannot be used, an empty vendor list, a bad setting).
Passwords never show.

The programs come from the environment: VALMORA_RPC_SERVER,
VALMORA_MCP_SERVER and VALMORA_LOCAL_PRICE_API.
"""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "local_price_api"))
sys.path.insert(0, os.path.join(ROOT, "test_support", "python"))
from json_stand_in import JsonStandIn  # noqa: E402
from local_price_api import LocalPriceApi  # noqa: E402

PROGRAMS = [os.environ["VALMORA_RPC_SERVER"], os.environ["VALMORA_MCP_SERVER"]]
SECRET = "s3cret"


def clean_environment(**variables):
    """This process's environment without any proxy, trust store or server
    setting, plus `variables`."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(("VALMORA_", "SSL_CERT_")) and "proxy" not in name.lower()}
    env.update(variables)
    return env


def check(program, env, *arguments):
    return subprocess.run([program, *arguments], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


def refused_port():
    """A port of 127.0.0.1 that refuses connections while the socket lives:
    bound, never listening."""
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    return holder


def endpoint_sections(report):
    """The report's sections by their name: the lines under each heading."""
    sections = {}
    name = None
    for line in report.splitlines():
        heading = re.match(r"^(Settings|version|vendors|prices)\b", line)
        if heading:
            name = heading.group(1)
            sections[name] = [line]
        elif line.startswith("  ") and name:
            sections[name].append(line)
        else:
            name = None
    return sections


def value_of(section, label):
    """The value on the line of `label` in a section, or None."""
    for line in section[1:]:
        if line[2:].startswith(label + " "):
            return line[2:][len(label):].strip()
    return None


class Microsocks:
    """A SOCKS5 proxy on 127.0.0.1 that asks for a user name and password."""

    def __init__(self, user, password):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self._process = subprocess.Popen(
            ["microsocks", "-i", "127.0.0.1", "-p", str(self.port), "-u", user, "-P", password],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("microsocks did not come up")

    def stop(self):
        self._process.terminate()
        self._process.wait()


def empty_vendor_list(path):
    """A price API whose version answers and whose vendor list is empty."""
    return 200, json.dumps({"version": "1.0"} if path == "/api/version" else []).encode()


class ConfigurationCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.api = LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"])
        cls.port = cls.api.port
        cls.env = clean_environment(**cls.api.client_environment())

    @classmethod
    def tearDownClass(cls):
        cls.api.stop()

    def expect_sections(self, report, names):
        sections = endpoint_sections(report)
        self.assertEqual(list(sections), names, report)
        return sections

    def test_a_working_configuration_is_reported_section_by_section(self):
        for program in PROGRAMS:
            with self.subTest(program=os.path.basename(program)):
                run = check(program, self.env, "--check")
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(run.stderr, "")
                sections = self.expect_sections(run.stdout,
                                                ["Settings", "version", "vendors", "prices"])
                settings = sections["Settings"]
                self.assertEqual(value_of(settings, "base URI"), self.api.base_uri)
                self.assertEqual(value_of(settings, "proxy"),
                                 "none (no proxy variable is set for https requests)")
                self.assertEqual(value_of(settings, "trust store"),
                                 f"{self.api.ca_file} (SSL_CERT_FILE)")
                paths = {"version": "api/version", "vendors": "api/vendor-branch",
                         "prices": "api/product-prices/current-day?branchIds=1001&size=1"}
                for name, path in paths.items():
                    section = sections[name]
                    self.assertEqual(section[0], f"{name}: GET {self.api.base_uri}{path}")
                    self.assertEqual(value_of(section, "connected to"),
                                     f"127.0.0.1 port {self.port}")
                    self.assertIn(value_of(section, "HTTP version"), ("HTTP/1.1", "HTTP/2"))
                    self.assertRegex(value_of(section, "TLS"), r"^TLSv1\.[23] / \S+$")
                    self.assertEqual(value_of(section, "certificate"), "subject CN = localhost")
                    self.assertIn("  issuer CN = valmora local price API throw-away CA",
                                  "\n".join(section))
                    self.assertRegex("\n".join(section), r"\n {16}expires \w{3} [ \d]\d ")
                    self.assertEqual(value_of(section, "status"), "200 OK")
                    self.assertRegex(value_of(section, "time"),
                                     r"^name lookup \d+\.\d ms, connect \d+\.\d ms, TLS \d+\.\d "
                                     r"ms, first byte \d+\.\d ms, total \d+\.\d ms$")
                    self.assertRegex(value_of(section, "bytes"),
                                     r"^[1-9]\d* bytes of body received$")
                    self.assertTrue(value_of(section, "body").startswith("decoded: "))
                self.assertEqual(value_of(sections["version"], "body"),
                                 'decoded: version "3.4.1"')
                self.assertTrue(value_of(sections["vendors"], "body").startswith(
                    'decoded: 30 branches; the first, "1001" ('))
                self.assertTrue(run.stdout.endswith(
                    "\nThe configuration works: all three endpoints answered.\n"))

    def test_a_configuration_that_does_not_work_says_why(self):
        holder = refused_port()
        refused = holder.getsockname()[1]
        with tempfile.TemporaryDirectory() as folder:
            # A CA file that holds some other CA than the API's.
            other_ca = os.path.join(folder, "other-ca.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                            "1", "-subj", "/CN=some other CA", "-keyout",
                            os.path.join(folder, "key.pem"), "-out", other_ca],
                           check=True, capture_output=True)
            cases = [
                ("nothing listens", {"VALMORA_BASE_URI": f"https://127.0.0.1:{refused}/"},
                 "Version source is unavailable: error sending request for url "
                 f"(https://127.0.0.1:{refused}/api/version)",
                 r"^Failed to connect to 127\.0\.0\.1 port \d+"),
                ("a trust store without the API's CA", {"SSL_CERT_FILE": other_ca},
                 "Version source is unavailable: error sending request for url "
                 f"(https://127.0.0.1:{self.port}/api/version)",
                 r"^SSL certificate problem: "),
            ]
            for name, variables, error, cause in cases:
                for program in PROGRAMS:
                    with self.subTest(case=name, program=os.path.basename(program)):
                        run = check(program, dict(self.env, **variables), "--check")
                        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                        self.assertEqual(run.stderr, "")
                        sections = self.expect_sections(
                            run.stdout, ["Settings", "version", "vendors", "prices"])
                        self.assertEqual(value_of(sections["version"], "status"), "no response")
                        self.assertEqual(value_of(sections["version"], "error"), error)
                        self.assertRegex(value_of(sections["version"], "cause"), cause)
                        self.assertEqual(sections["prices"],
                                         ["prices: not checked: the vendor list failed, so no "
                                          "branch is known to ask for"])
                        self.assertTrue(run.stdout.endswith(
                            "\nThe configuration does not work: version failed, vendors "
                            "failed, prices not checked.\n"))
        holder.close()

    def test_an_error_status_shows_the_start_of_its_body(self):
        with LocalPriceApi(os.environ["VALMORA_LOCAL_PRICE_API"], "--http",
                           "--status", "prices=400") as api:
            run = check(PROGRAMS[0], clean_environment(**api.client_environment()), "--check")
        self.assertEqual(run.returncode, 1, run.stdout)
        prices = endpoint_sections(run.stdout)["prices"]
        self.assertEqual(value_of(prices, "status"), "400 Bad Request")
        self.assertTrue(value_of(prices, "error").startswith(
            "Product prices source is unavailable: HTTP status client error (400 Bad Request)"))
        self.assertTrue(value_of(prices, "cause").startswith('answered 400 Bad Request: {\\"'))
        self.assertIsNone(value_of(prices, "TLS"))
        self.assertTrue(run.stdout.endswith(
            "\nThe configuration does not work: version worked, vendors worked, prices "
            "failed.\n"))

    def test_an_empty_vendor_list_leaves_the_prices_unchecked(self):
        with JsonStandIn(empty_vendor_list) as server:
            env = clean_environment(VALMORA_BASE_URI=server.base_uri)
            run = check(PROGRAMS[0], env, "--check")
        self.assertEqual(run.returncode, 1, run.stdout)
        sections = endpoint_sections(run.stdout)
        self.assertEqual(value_of(sections["vendors"], "body"), "decoded: 0 branches")
        self.assertEqual(sections["prices"], ["prices: not checked: the vendor list is empty, so "
                                              "no branch is known to ask for"])

    def test_passwords_never_show(self):
        proxy = Microsocks("valmora", SECRET)
        holder = refused_port()
        try:
            base_with_password = f"https://reader:{SECRET}@127.0.0.1:{self.port}/"
            cases = [
                ("in the base URI", {"VALMORA_BASE_URI": base_with_password}, 0,
                 "none (no proxy variable is set for https requests)", None),
                ("in the configured proxy",
                 {"HTTPS_PROXY": f"socks5://valmora:{SECRET}@127.0.0.1:{proxy.port}"}, 0,
                 f"socks5://valmora:***@127.0.0.1:{proxy.port} (from HTTPS_PROXY, for every "
                 "request)", None),
                ("in a proxy variable",
                 {"https_proxy": f"socks5h://valmora:{SECRET}@127.0.0.1:{proxy.port}"}, 0,
                 f"socks5h://valmora:***@127.0.0.1:{proxy.port} (from https_proxy, for https "
                 "requests)", None),
                ("in a proxy variable that NO_PROXY passes by",
                 {"https_proxy": f"http://valmora:{SECRET}@127.0.0.1:{holder.getsockname()[1]}",
                  "NO_PROXY": "127.0.0.1"}, 0,
                 "none (NO_PROXY sends the base URI's host direct; https_proxy names "
                 f"http://valmora:***@127.0.0.1:{holder.getsockname()[1]})", None),
                # Reserved characters that were not percent-encoded: no URL
                # with a usable host, so nothing is sent, direct or not.
                ("in a proxy variable that cannot be used",
                 {"https_proxy": f"http://valmora:{SECRET}#x@127.0.0.1:{proxy.port}"}, 1,
                 f"http://valmora:***@127.0.0.1:{proxy.port} (from https_proxy, for https "
                 "requests)",
                 f"https_proxy is no usable proxy URL (http://valmora:***@127.0.0.1:"
                 f"{proxy.port}); a password with reserved characters such as # or / must be "
                 "percent-encoded"),
                ("in a proxy that is down",
                 {"HTTPS_PROXY": f"http://valmora:{SECRET}@127.0.0.1:{holder.getsockname()[1]}"},
                 1, f"http://valmora:***@127.0.0.1:{holder.getsockname()[1]} (from HTTPS_PROXY, "
                 "for every request)", None),
            ]
            for name, variables, status, proxy_line, problem in cases:
                for log_level in ("info", "trace"):
                    with self.subTest(case=name, log_level=log_level):
                        env = dict(self.env, VALMORA_LOG_LEVEL=log_level, **variables)
                        run = check(PROGRAMS[0], env, "--check")
                        self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                        self.assertNotIn(SECRET, run.stdout + run.stderr)
                        sections = endpoint_sections(run.stdout)
                        self.assertEqual(value_of(sections["Settings"], "proxy"), proxy_line)
                        if problem:
                            self.assertIn(f"cannot be used: {problem}", run.stdout)
                            self.assertEqual(value_of(sections["version"], "status"), "not sent")
                            self.assertEqual(value_of(sections["version"], "cause"), problem)
                if "base URI" in name:
                    self.assertEqual(value_of(sections["Settings"], "base URI"),
                                     f"https://reader:***@127.0.0.1:{self.port}/")
        finally:
            proxy.stop()
            holder.close()

    def test_a_bad_setting_ends_the_check_as_it_ends_serving(self):
        for program in PROGRAMS:
            for variables in ({"VALMORA_TIMEOUT_MS": "soon"}, {"VALMORA_BASE_URI": "no scheme"},
                              {"HTTPS_PROXY": "ftp://127.0.0.1/"}):
                with self.subTest(program=os.path.basename(program), variables=variables):
                    env = dict(self.env, **variables)
                    checked = check(program, env, "--check")
                    served = check(program, env)
                    self.assertEqual(checked.returncode, 1)
                    self.assertEqual(checked.stdout, "")
                    self.assertTrue(checked.stderr.startswith("Error: "), checked.stderr)
                    self.assertEqual((checked.returncode, checked.stderr),
                                     (served.returncode, served.stderr))

    def test_only_the_exact_argument_checks(self):
        holder = refused_port()
        env = dict(self.env, VALMORA_BASE_URI=f"http://127.0.0.1:{holder.getsockname()[1]}/")
        for arguments, checks in ((["--check"], True), (["ignored", "--check"], True),
                                  (["--check", "--help"], True), (["--help", "--check"], False),
                                  (["--checks"], False), (["-check"], False),
                                  (["--check=1"], False), (["--", "--check"], False)):
            with self.subTest(arguments=arguments):
                run = check(PROGRAMS[0], env, *arguments)
                self.assertEqual(run.stdout.startswith("Settings\n"), checks, run.stdout)
                self.assertEqual(run.returncode, 1 if checks else 0)
        holder.close()


if __name__ == "__main__":
    unittest.main()
