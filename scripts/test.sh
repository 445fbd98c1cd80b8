#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as a
# normal build with g++, once built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, which also runs every fuzz target for 20 s.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

echo "== build and test (g++)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== build and test (clang, AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DVALMORA_SANITIZE=ON -DVALMORA_BENCHMARKS=OFF -DVALMORA_FUZZ=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== fuzz every target for a short while (clang, sanitizers)"
bash scripts/fuzz.sh 20 build/sanitize
