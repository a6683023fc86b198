#!/usr/bin/env bash
# Builds every fuzz harness (fuzz/<name>/) with clang and libFuzzer in
# build/fuzz and runs each one for the given number of seconds on a working
# copy of its seeds, as many at a time as the machine has cores.
#   scripts/fuzz.sh [seconds]          (default 60)
#   FUZZ_JOBS=n        harnesses run at a time (default: number of cores)
#   FUZZ_BUILD_JOBS=n  compile jobs (default: FUZZ_JOBS)
#   FUZZ_ONLY="a b"    build and run only these harnesses
# Findings (inputs that crash, leak, time out, run out of memory or take
# more than 10 seconds) land in build/fuzz/findings/<name>/; the script exits
# non-zero when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
build_jobs=${FUZZ_BUILD_JOBS:-$jobs}
build=build/fuzz

# clang and its libFuzzer runtime, from Debian when missing.
fuzzer_links() {
  command -v clang++ >/dev/null || return 1
  local dir
  dir=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$dir/t.cpp"
  clang++ -fsanitize=fuzzer,address "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1
  local ok=$?
  rm -rf "$dir"
  return $ok
}
if ! fuzzer_links; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
  fuzzer_links || { echo "clang cannot link libFuzzer programs" >&2; exit 2; }
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DZQ_FUZZ=ON -DZQ_BUILD_TESTS=OFF -DZQ_BUILD_BENCH=OFF >/dev/null
if [ -n "${FUZZ_ONLY:-}" ]; then
  # Only the harnesses asked for.
  targets=()
  for name in $FUZZ_ONLY; do targets+=("fuzz_$name"); done
  cmake --build "$build" -j "$build_jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j "$build_jobs"
fi

harnesses=()
for dir in fuzz/*/; do
  name=$(basename "$dir")
  [ -f "fuzz/$name/$name.cpp" ] || continue
  if [ -n "${FUZZ_ONLY:-}" ] && [[ " $FUZZ_ONLY " != *" $name "* ]]; then continue; fi
  harnesses+=("$name")
done

rm -rf "$build/run" "$build/findings"
mkdir -p "$build/run" "$build/findings"

run_one() {
  local name=$1
  local work="$build/run/$name" findings="$build/findings/$name"
  mkdir -p "$work/corpus" "$findings"
  if [ -d "fuzz/$name/seeds" ]; then cp -r "fuzz/$name/seeds/." "$work/corpus/"; fi
  # Room for mutations a little beyond the largest seed.
  local largest max_len
  largest=$(find "$work/corpus" -type f -printf '%s\n' | sort -n | tail -1)
  max_len=$(( ${largest:-0} * 2 ))
  (( max_len < 4096 )) && max_len=4096
  (( max_len > 1048576 )) && max_len=1048576
  # One fork keeps the run going after a finding; every finding is kept.
  # The scheduler keeps its list of rare features short: by default it is
  # cut only once some feature was hit 255 times, and until then every
  # feature of every run is looked up in a list of all features seen,
  # which took most of the time of the larger harnesses (html_reader ran
  # 9 inputs a second, 44 with the short list, on the same machine).
  "$build/fuzz/fuzz_$name" "$work/corpus" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -max_total_time="$seconds" -rss_limit_mb=2048 \
    -entropic_feature_frequency_threshold=0 \
    -timeout=20 -max_len="$max_len" -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$work/log.txt" 2>&1 || true
}

echo "Running ${#harnesses[@]} harnesses for ${seconds} s each, $jobs at a time."
running=0
for name in "${harnesses[@]}"; do
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

found=0
printf '%-20s %12s %8s %8s %8s\n' harness executions cov ft findings
for name in "${harnesses[@]}"; do
  log="$build/run/$name/log.txt"
  # The last status line: "#<executions> ... cov: <edges> ft: <features> ...".
  line=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  execs=$(sed -E 's/^#([0-9]+).*/\1/' <<<"$line")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$line")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$line")
  count=$(find "$build/findings/$name" -type f | wc -l)
  found=$((found + count))
  printf '%-20s %12s %8s %8s %8s\n' "$name" "${execs:--}" "${cov:--}" "${ft:--}" "$count"
done
if (( found > 0 )); then
  echo "$found finding(s) in $build/findings/ (logs in $build/run/<harness>/)"
  exit 1
fi
