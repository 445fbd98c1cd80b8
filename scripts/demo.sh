#!/usr/bin/env bash
# Installs what is missing, builds the server and the local price API (in
# build/demo: no tests, so none of their packages), and
# runs a short scripted session (scripts/demo_session.txt): the local price
# API serves HTTPS on a free port of 127.0.0.1 with a throw-away CA, and the
# server trusts that CA through SSL_CERT_FILE. Each request is printed with a
# title (>>>) and the server's answer pretty-printed (<<<). Request lines
# piped in on standard input replace the scripted ones. The scripted session
# is followed by one MCP session with valmora_mcp_server
# (scripts/demo_mcp_session.txt): initialize, the tools, calls.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh demo >&2
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DBUILD_TESTING=OFF -DVALMORA_LOCAL_API=ON >&2
cmake --build build/demo -j "$(nproc)" \
  --target valmora_rpc_server valmora_mcp_server valmora_local_price_api >&2

exec python3 scripts/demo_session.py \
  --server build/demo/valmora_rpc_server/valmora_rpc_server \
  --mcp-server build/demo/valmora_mcp_server/valmora_mcp_server \
  --local-api build/demo/tools/local_price_api/valmora_local_price_api
