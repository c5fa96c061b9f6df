#!/usr/bin/env bash
# A fuzzing run: builds the libFuzzer targets with clang in build-fuzz and runs each for N
# seconds (default 30) from its corpus in fuzz/corpus/<target>/. New crashers are left in
# fuzz/crashers/; copy them to fuzz/regressions/<target>/ so the test suite replays them.
# With --all-cores (make fuzz) every target runs at the same time, the cores shared among
# them (-fork), and its crashers go straight to fuzz/regressions/<target>/. TESS_FUZZ_BUILD
# names another build folder (default build-fuzz), TESS_FUZZ_FORK the processes of each
# target, TESS_FUZZ_BUILD_JOBS the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
all_cores="${2:-}"
jobs=$(nproc 2>/dev/null || echo 2)
build="${TESS_FUZZ_BUILD:-build-fuzz}"
cmake -S . -B "$build" -DTESS_FUZZ=ON -DTESS_BENCH=OFF -DTESS_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
targets=$(sed -n 's/^add_executable(\(fuzz_[a-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build "$build" -j "${TESS_FUZZ_BUILD_JOBS:-$jobs}" --target $targets
mkdir -p fuzz/crashers
set -- $targets
count=$#
fork_each="${TESS_FUZZ_FORK:-$(( jobs / count > 1 ? jobs / count : 1 ))}"
# Each target's corpus grows in the build folder, where fuzz/corpus/<target>/ can be
# minimised from; its log too.
logs="$build/fuzz-logs"
mkdir -p "$logs"
run_one() {
  local t=$1
  shift
  local work="$build/fuzz-corpus/$t"
  mkdir -p "fuzz/corpus/$t" "$work"
  # Targets report through their status, not their output: both closed (libFuzzer keeps its
  # own stderr for what it reports).
  "$build"/fuzz/"$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 -close_fd_mask=3 \
    "$@" "$work" "fuzz/corpus/$t"
}
status=0
if [ "$all_cores" = "--all-cores" ]; then
  pids=()
  for t in $targets; do
    mkdir -p "fuzz/regressions/$t"
    echo "== $t for ${seconds}s on $fork_each processes (log: $logs/$t.log)"
    run_one "$t" -fork="$fork_each" -ignore_crashes=1 -artifact_prefix=fuzz/regressions/"$t"/ \
      >"$logs/$t.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for t in $targets; do
    echo "== $t"
    grep -E '^#[0-9]+' "$logs/$t.log" | tail -1 || true
  done
else
  for t in $targets; do
    echo "== $t for ${seconds}s"
    run_one "$t" -artifact_prefix=fuzz/crashers/"$t"- 2>&1 | tee "$logs/$t.log" || status=1
  done
fi
exit $status
