#!/bin/bash
# Builds the fuzz preset (first the library it links, the shipped ImageMagick
# 7 under the same sanitizers, once per machine), replays every fuzzer's seeds
# and regression inputs (the readers' seeds made by
# tests/fuzz/make_reader_seeds.sh on the way), then fuzzes each target for
# SECONDS (default 60) from a fresh working corpus under build/fuzz/corpus/,
# FUZZ_JOBS targets at once (default: the cores, at most 8). Exits non-zero
# when any fuzzer finds a crash, a leak, a timeout or an out-of-memory input;
# the input is left under
# build/fuzz/artifacts/<target>/.
# The random seed is fixed (FUZZ_SEED, default 1), so a run repeats the
# last one's search as far as its time allows. FUZZ_KEEP_GOING=1 runs each
# target in libFuzzer's fork mode, which goes on past a finding and leaves
# every input, for long runs. FUZZ_TARGETS (names without "fuzz_") picks
# the targets to fuzz; all are replayed.
#   run-fuzzers.sh [SECONDS]
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores < 8 ? cores : 8))}

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/fuzz
made_seeds=$build/seeds

bash scripts/windows-imagemagick/build.sh linux-fuzz >/dev/null
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"

# A regression input that still fails is reported at the end; the fuzzers
# run anyway.
echo "== replaying seeds and regressions"
replay_failed=0
ctest --test-dir "$build" --output-on-failure -L fuzz -j "$jobs" || replay_failed=1

readers="jpeg png gif bmp ico tga tiff webp heic avif jp2 psd pnm dds pcx sgi xpm miff dng"
targets="config_text extension_filter bmp_cut get_picture probe"
for family in $readers; do targets+=" read_$family"; done
# FUZZ_TARGETS="read_tiff probe" fuzzes only those.
targets=${FUZZ_TARGETS:-$targets}

# The largest input each target takes: a configuration file and a filter are
# short texts, the probe sees 2048 bytes, a tiny picture of a family fits in
# 16 KiB, a picture of any format or a BMP blob may be larger.
declare -A max_len=(
  [config_text]=4096
  [extension_filter]=1024
  [bmp_cut]=65536
  [get_picture]=65536
  [probe]=2048
)

# Where each target's seeds come from: the committed ones, or those made.
seed_folders() {
  case $1 in
    read_*) echo "$made_seeds/${1#read_}" ;;
    probe) echo "$made_seeds $root/tests/fuzz/seeds/get_picture" ;;
    *) echo "$root/tests/fuzz/seeds/$1" ;;
  esac
}

# Fuzzes one target; its exit status is left in logs/<target>.status.
fuzz_one() {
  local name=$1
  local fuzzer=$build/tests/fuzz/fuzz_$name corpus=$build/corpus/$name
  local artifacts=$build/artifacts/$name log=$build/logs/$name.log
  # Copies of the seeds: the folders they come from stay untouched. The
  # last run's findings go.
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  local folder status=0
  for folder in $(seed_folders "$name"); do
    if [ ! -d "$folder" ]; then
      echo "no seeds in $folder" >"$log"
      echo 1 >"$build/logs/$name.status"
      return
    fi
    find "$folder" -type f ! -name '.*' -exec cp --backup=numbered {} "$corpus/" \;
  done
  local keep_going=()
  if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then
    keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  fi
  "$fuzzer" "$corpus" "${keep_going[@]}" \
    -max_total_time="$seconds" \
    -seed="${FUZZ_SEED:-1}" \
    -rss_limit_mb=2048 \
    -timeout=10 \
    -max_len="${max_len[$name]:-16384}" \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$name.status"
}

rm -rf "$build/logs"
mkdir -p "$build/logs"
count=$(wc -w <<<"$targets")
rounds=$(((count + jobs - 1) / jobs))
echo "== fuzzing $count targets for ${seconds}s each, $jobs at once (about $((rounds * seconds))s)"
for name in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$name" &
done
wait

failed=()
for name in $targets; do
  log=$build/logs/$name.log
  status=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
  # libFuzzer's last status line holds the coverage it reached (in fork
  # mode, "#N: cov: ...").
  last=$(grep -E '^#[0-9]+(:|[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED))' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  if [ -z "$runs" ]; then  # fork mode prints no final stats
    runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
    speed=$(sed -n 's/.* exec\/s \([0-9]*\).*/\1/p' <<<"$last")
  fi
  printf '%-22s runs %-9s exec/s %-6s cov %-6s ft %-6s rss %s MB\n' "fuzz_$name" "${runs:--}" \
    "${speed:--}" "${cov:--}" "${ft:--}" "${rss:--}"
  found=$(find "$build/artifacts/$name" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "fuzz_$name FAILED (exit $status, $found inputs in $build/artifacts/$name/):" \
      "${crash:-no input written, see $log}" >&2
    grep -E '^==[0-9]+==ERROR|^SUMMARY|^fuzz check failed|^no seeds' "$log" >&2 || true
    failed+=("$name")
  fi
done
echo "logs: $build/logs/"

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
