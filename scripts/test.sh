#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, twice:
#  - build/release: g++ in Release with Debian's hardening flags (as the
#    package is built), warnings as errors, tests and benchmarks;
#    its tests include the Debian package test (cpack, unpack, run); then
#    the style check (clang-format, clang-tidy with the repository's files);
#  - build/sanitize: clang in Release with AddressSanitizer and
#    UndefinedBehaviorSanitizer, tests, benchmarks and the fuzz targets, so
#    that both compilers build every target at the optimized build type; then
#    every fuzz target runs for 20 s.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the clone are hashed relative to it, so a second clone in
  # another folder finds the objects the first one compiled. The hardening
  # flags map the clone's own path, which relative paths never name: that
  # option stays out of the hash for the same reason.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_IGNOREOPTIONS='-ffile-prefix-map=*'
fi

echo "== build and test (g++, Release)"
cmake -S . -B build/release -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=g++ -DVALMORA_WERROR=ON -DBUILD_TESTING=ON -DVALMORA_BENCHMARKS=ON \
  -DVALMORA_DEBIAN_HARDENING=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== style: clang-format over the tracked C++ files, clang-tidy over the library code"
python3 scripts/check_style.py build/release

echo "== build and test (clang, Release, AddressSanitizer and UndefinedBehaviorSanitizer)"
cmake -S . -B build/sanitize -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=clang++ -DVALMORA_WERROR=ON -DBUILD_TESTING=ON -DVALMORA_BENCHMARKS=ON \
  -DVALMORA_SANITIZE=ON -DVALMORA_FUZZ=ON
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

echo "== fuzz every target for a short while (clang, sanitizers)"
bash scripts/fuzz.sh 20 build/sanitize
