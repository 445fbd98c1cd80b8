#!/usr/bin/env bash
# Installs what is missing, builds the server and runs it on this terminal's
# standard streams. The environment (VALMORA_BASE_URI and the rest) passes
# through unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >&2
cmake --build build/release --target valmora_rpc_server >&2
exec build/release/valmora_rpc_server/valmora_rpc_server "$@"
