#!/usr/bin/env bash
# Builds the server in Release and runs the end-to-end benchmark: the server
# beside a bare libcurl loop against a canned-body server on 127.0.0.1.
# Arguments go to the benchmark (--rounds N, --only TEXT, --tiny).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh benchmark

cmake -S . -B build/benchmark -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALMORA_BENCHMARKS=ON \
  -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build/benchmark -j "$(nproc)" --target valmora_end_to_end_benchmark
nice -n 10 build/benchmark/benchmarks/end_to_end/valmora_end_to_end_benchmark "$@"
