#!/usr/bin/env bash
# Installs what is missing, builds the server alone (in build/run: no tests,
# so none of their packages) and runs it on this terminal's standard streams.
# The environment (VALMORA_BASE_URI and the rest) passes through unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run >&2
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DBUILD_TESTING=OFF >&2
cmake --build build/run -j "$(nproc)" --target valmora_rpc_server >&2
exec build/run/valmora_rpc_server/valmora_rpc_server "$@"
