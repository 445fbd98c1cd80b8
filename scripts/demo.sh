#!/usr/bin/env bash
# Installs what is missing, builds the server and the stand-in price API,
# starts the stand-in on a free port of 127.0.0.1, points the server at it and
# sends a few requests, printing each request line (>>>) and the server's
# answer (<<<). Request lines piped in on standard input replace the built-in
# ones, which are used when standard input is a terminal or /dev/null.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >&2
cmake --build build/release --target valmora_rpc_server price_api_fixture >&2

workdir=$(mktemp -d)
build/release/tools/price_api_fixture/price_api_fixture 0 >"$workdir/fixture.out" &
fixture=$!
trap 'kill "$fixture" 2>/dev/null; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do
  grep -q "^listening on" "$workdir/fixture.out" && break
  sleep 0.05
done
port=$(awk '/^listening on/ {print $3}' "$workdir/fixture.out")
echo "stand-in price API on http://127.0.0.1:$port/" >&2

if [ -t 0 ] || [ "$(readlink -f /dev/stdin)" = /dev/null ]; then
  exec 0<<'LINES'
{"jsonrpc":"2.0","id":1,"method":"version.get"}
{"jsonrpc":"2.0","id":2,"method":"vendor.get"}
{"jsonrpc":"2.0","id":3,"method":"product-prices.current-day.get","params":{"branchIds":["1001","2001"],"orderBy":"price","sortOrder":"desc","page":0,"size":2}}
{"jsonrpc":"2.0","id":4,"method":"product-prices.current-day.get","params":{"branchIds":[]}}
{"jsonrpc":"2.0","id":5,"method":"product-prices.current-day.get","params":{"branchIds":["9999"]}}
{"jsonrpc":"2.0","id":"six","method":"price.get"}
not json at all
LINES
fi

export VALMORA_BASE_URI="http://127.0.0.1:$port/"
coproc SERVER { exec build/release/valmora_rpc_server/valmora_rpc_server; }
# Bash forgets the coprocess's variables once it has ended: keep copies.
server_pid=$SERVER_PID
exec {to_server}>&"${SERVER[1]}" {from_server}<&"${SERVER[0]}"
while IFS= read -r line; do
  [ -z "${line//[[:space:]]/}" ] && continue
  echo ">>> $line"
  printf '%s\n' "$line" >&"$to_server"
  IFS= read -r answer <&"$from_server"
  echo "<<< $answer"
done
# The server ends when its input closes; close every copy of that pipe.
exec {to_server}>&- {from_server}<&-
if [ -n "${SERVER[1]:-}" ]; then eval "exec ${SERVER[1]}>&- ${SERVER[0]}<&-"; fi
wait "$server_pid"
