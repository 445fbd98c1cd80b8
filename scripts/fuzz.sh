#!/usr/bin/env bash
# Runs every libFuzzer target for SECONDS each, two at a time.
#
#   bash scripts/fuzz.sh SECONDS [BUILD_DIR]
#
# Without BUILD_DIR, the packages it needs are installed, and a clang build
# with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz targets (no
# tests) is configured and built in build/fuzz. Each
# target starts from its seed corpus and its regression inputs (both kept in
# the repository, never written to); what it finds goes to BUILD_DIR/fuzz/:
# corpus/NAME (new inputs), artifacts/NAME/ (failing inputs) and NAME.log.
# Fails when any target finds a fault; copy the failing input into the
# target's fuzz/regressions/NAME folder, so that ctest replays it from then on.
# FUZZ_JOBS sets how many targets run at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [BUILD_DIR]" >&2
  exit 2
fi
seconds=$1
build=${2:-build/fuzz}
jobs=${FUZZ_JOBS:-2}

if [[ $# -lt 2 ]]; then
  bash scripts/install-deps.sh fuzz
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DVALMORA_SANITIZE=ON -DVALMORA_FUZZ=ON -DVALMORA_BENCHMARKS=OFF -DBUILD_TESTING=OFF \
    "${launcher[@]}"
  cmake --build "$build" -j "$(nproc)" --target valmora_fuzzers
fi

mapfile -t targets < <(find "$build" -type f -executable -name '*_fuzzer' | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets in $build (configure it with clang and -DVALMORA_FUZZ=ON)" >&2
  exit 1
fi

out=$build/fuzz
mkdir -p "$out"

# run_target PROGRAM: one target for the given time; its exit status is libFuzzer's.
run_target() {
  local program=$1 name seeds regressions
  name=$(basename "$program")
  seeds=$(find . -path ./build -prune -o -type d -path "*/fuzz/corpus/$name" -print | head -n 1)
  regressions=${seeds%/corpus/$name}/regressions/$name
  if [[ -z $seeds || ! -d $regressions ]]; then
    echo "$name: no fuzz/corpus/$name and fuzz/regressions/$name folders" >&2
    return 1
  fi
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name/" \
    "$out/corpus/$name" "$seeds" "$regressions" >"$out/$name.log" 2>&1
}

declare -A pids=()
failed=()
finish_one() {
  local pid
  for pid in "${!pids[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      if ! wait "$pid"; then failed+=("${pids[$pid]}"); fi
      unset "pids[$pid]"
      return
    fi
  done
  sleep 1
}

for program in "${targets[@]}"; do
  while [[ ${#pids[@]} -ge $jobs ]]; do finish_one; done
  echo "fuzzing $(basename "$program") for ${seconds}s"
  run_target "$program" &
  pids[$!]=$(basename "$program")
done
while [[ ${#pids[@]} -gt 0 ]]; do finish_one; done

# One line per target: executions, corpus size, outcome.
for program in "${targets[@]}"; do
  name=$(basename "$program")
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || true)
  corpus=$(find "$out/corpus/$name" -type f | wc -l)
  outcome=ok
  for f in "${failed[@]}"; do [[ $f == "$name" ]] && outcome="FAILED (see $out/$name.log)"; done
  printf '%-26s %12s runs %7s new corpus inputs  %s\n' "$name" "${runs:-?}" "$corpus" "$outcome"
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz targets that found a fault: ${failed[*]}" >&2
  exit 1
fi
