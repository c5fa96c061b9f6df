#!/usr/bin/env bash
# A fuzzing run: builds the libFuzzer targets with clang in build-fuzz and runs each for N
# seconds (default 30) from its corpus in fuzz/corpus/<target>/. New crashers are left in
# fuzz/crashers/; copy them to fuzz/regressions/<target>/ so the test suite replays them.
# With --all-cores (make fuzz) each target runs on every core and its crashers go straight
# to fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
all_cores="${2:-}"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-fuzz -DTESS_FUZZ=ON -DTESS_BENCH=OFF -DTESS_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
targets=$(sed -n 's/^add_executable(\(fuzz_[a-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build build-fuzz -j "$jobs" --target $targets
mkdir -p fuzz/crashers
status=0
for t in $targets; do
  mkdir -p "fuzz/corpus/$t"
  work=$(mktemp -d)
  echo "== $t for ${seconds}s"
  keep=fuzz/crashers/"$t"-
  fork=()
  if [ "$all_cores" = "--all-cores" ]; then
    mkdir -p "fuzz/regressions/$t"
    keep=fuzz/regressions/"$t"/
    fork=(-fork="$jobs" -ignore_crashes=1)
  fi
  # Targets report through their status, not their output: both closed (libFuzzer keeps its
  # own stderr for what it reports).
  if ! ./build-fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -close_fd_mask=3 "${fork[@]}" -artifact_prefix="$keep" "$work" "fuzz/corpus/$t"; then
    status=1
  fi
  rm -rf "$work"
done
exit $status
