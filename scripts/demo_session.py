#!/usr/bin/env python3
"""Runs the demonstration's scripted session (scripts/demo_session.txt).

Starts the local price API over HTTPS, then the server trusting the API's
throw-away CA through SSL_CERT_FILE, and prints each request with its title
and the server's answer pretty-printed. Request lines piped in on standard
input replace the scripted ones. With --mcp-server, the scripted session is
followed by one MCP session (scripts/demo_mcp_session.txt) with that server
against a local price API of its own.

    demo_session.py --server PATH --local-api PATH [--session FILE]
                    [--mcp-server PATH [--mcp-session FILE]]
"""

import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples", "python"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "local_price_api"))

from local_price_api import LocalPriceApi, LocalPriceApiError  # noqa: E402
from valmora_client import ValmoraClient  # noqa: E402

STOP_PRICE_API = "! stop-price-api"
SHOWN_ELEMENTS = 2
SHOWN_CHARACTERS = 160


def read_session(path):
    """The steps of a session file: (title, request line or STOP_PRICE_API)."""
    steps = []
    title = None
    with open(path, encoding="utf-8") as session:
        for line in session:
            line = line.rstrip("\n")
            if line.startswith("# "):
                title = line[2:]
            elif line.strip() == STOP_PRICE_API:
                steps.append((None, STOP_PRICE_API))
            elif line.strip() and title is not None:
                steps.append((title, line))
                title = None
    return steps


def shortened(value):
    """`value` with long lists cut to their first elements, for reading."""
    if isinstance(value, dict):
        return {name: shortened(member) for name, member in value.items()}
    if isinstance(value, list):
        if len(value) > SHOWN_ELEMENTS + 1:
            more = len(value) - SHOWN_ELEMENTS
            return [shortened(v) for v in value[:SHOWN_ELEMENTS]] + [f"... {more} more"]
        return [shortened(v) for v in value]
    return value


def shortened_for_mcp(value):
    """`value` shortened like `shortened`, and also long texts (a tool's
    result as text) and output schemas, which repeat what is shown."""
    if isinstance(value, dict):
        return {name: (f"{{... {len(json.dumps(member))} bytes of JSON Schema}}"
                       if name == "outputSchema" else shortened_for_mcp(member))
                for name, member in value.items()}
    if isinstance(value, list):
        return [shortened_for_mcp(member) for member in shortened(value)]
    if isinstance(value, str) and len(value) > SHOWN_CHARACTERS:
        return f"{value[:SHOWN_CHARACTERS]}... ({len(value) - SHOWN_CHARACTERS} more characters)"
    return value


def run_mcp_session(server, local_api, session):
    """One MCP session with `server` against a local price API of its own:
    each message with its title, and its answer unless it is a notification."""
    with LocalPriceApi(local_api) as api:
        env = dict(os.environ, **api.client_environment())
        print(f"\nMCP session: {server}, against the local price API at {api.base_uri}")
        process = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=env)
        for number, (title, line) in enumerate(read_session(session), start=1):
            print(f"\n== MCP {number}. {title}")
            print(f">>> {line}")
            process.stdin.write(line.encode("utf-8") + b"\n")
            process.stdin.flush()
            if "id" not in json.loads(line):
                print("(a notification: no answer)")
                continue
            answer = json.loads(process.stdout.readline())
            print("<<<", json.dumps(shortened_for_mcp(answer), indent=2, ensure_ascii=False))
        process.stdin.close()
        return process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--local-api", required=True)
    parser.add_argument("--session", default=os.path.join(HERE, "demo_session.txt"))
    parser.add_argument("--mcp-server")
    parser.add_argument("--mcp-session", default=os.path.join(HERE, "demo_mcp_session.txt"))
    args = parser.parse_args()

    scripted = (sys.stdin is None or sys.stdin.isatty()
                or os.path.realpath("/dev/stdin") == "/dev/null")
    if scripted:
        steps = read_session(args.session)
    else:
        steps = [(None, line.rstrip("\n")) for line in sys.stdin if line.strip()]

    try:
        api = LocalPriceApi(args.local_api)
    except LocalPriceApiError as error:
        print(f"demo: the local price API did not come up: {error}", file=sys.stderr)
        return 1
    with api:
        env = dict(os.environ, **api.client_environment())
        print(f"local price API at {api.base_uri}, its CA in {api.ca_file}")
        print(f"server: VALMORA_BASE_URI={env['VALMORA_BASE_URI']} "
              f"SSL_CERT_FILE={env['SSL_CERT_FILE']} {args.server}")
        with ValmoraClient(args.server, env) as client:
            number = 0
            for title, line in steps:
                if line == STOP_PRICE_API:
                    api.stop()
                    print("\n(the local price API is stopped)")
                    continue
                number += 1
                print(f"\n== {number}. {title}" if title else f"\n== {number}.")
                print(f">>> {line}")
                answer = client.send_line(line)
                print("<<<", json.dumps(shortened(answer), indent=2, ensure_ascii=False))
    if args.mcp_server and scripted:
        return run_mcp_session(args.mcp_server, args.local_api, args.mcp_session)
    return 0


if __name__ == "__main__":
    sys.exit(main())
