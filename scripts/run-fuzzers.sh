#!/bin/bash
# Builds the fuzz preset (first the library it links, the shipped ImageMagick
# 7 under the same sanitizers, once per machine), replays every fuzzer's seeds
# and regression inputs, then fuzzes each target for SECONDS (default 60) from
# a fresh working corpus under build/fuzz/corpus/. Exits non-zero when any
# fuzzer finds a crash, a
# leak, a timeout or an out-of-memory input; the input is left under
# build/fuzz/artifacts/<target>/.
# The random seed is fixed (FUZZ_SEED, default 1), so a run repeats the
# last one's search as far as its time allows.
#   run-fuzzers.sh [SECONDS]
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/fuzz

bash scripts/windows-imagemagick/build.sh linux-fuzz >/dev/null
cmake --preset fuzz
cmake --build --preset fuzz

# A regression input that still fails is reported at the end; the fuzzers
# run anyway.
echo "== replaying seeds and regressions"
replay_failed=0
ctest --test-dir "$build" --output-on-failure -L fuzz || replay_failed=1

# The largest input each target takes: a configuration file and a filter are
# short texts, a picture or a BMP blob may be larger.
declare -A max_len=(
  [config_text]=4096
  [extension_filter]=1024
  [bmp_cut]=65536
  [get_picture]=65536
)

failed=()
for name in config_text extension_filter bmp_cut get_picture; do
  fuzzer=$build/tests/fuzz/fuzz_$name
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  log=$build/logs/$name.log
  # Copies of the committed seeds: the repository's folders stay untouched.
  rm -rf "$corpus"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  find "$root/tests/fuzz/seeds/$name" -maxdepth 1 -type f ! -name '.*' -exec cp {} "$corpus/" \;

  echo "== fuzz_$name for ${seconds}s (log: $log)"
  status=0
  "$fuzzer" "$corpus" \
    -max_total_time="$seconds" \
    -seed="${FUZZ_SEED:-1}" \
    -rss_limit_mb=2048 \
    -timeout=10 \
    -max_len="${max_len[$name]}" \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb' "$log" || true
  if [ "$status" -ne 0 ]; then
    crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "fuzz_$name FAILED (exit $status): ${crash:-no input written, see the log}" >&2
    grep -E '^==[0-9]+==ERROR|^SUMMARY|^fuzz check failed' "$log" >&2 || true
    failed+=("$name")
  fi
done

status=0
if [ "$replay_failed" -ne 0 ]; then
  echo "a seed or regression input still fails: ctest --test-dir $build -L fuzz --output-on-failure" >&2
  status=1
fi
if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzzers that failed: ${failed[*]}; copy each input into tests/fuzz/regressions/<target>/" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "all fuzzers ran ${seconds}s without a finding"
exit "$status"
