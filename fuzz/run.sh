#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them:
#
#   fuzz/run.sh [SECONDS [TARGET...]]
#
# SECONDS (default 60) is the time of each target; all targets run at the
# same time. The build goes to build-fuzz (or $FUZZ_BUILD) with $JOBS jobs
# (default: one a processor); the seeds are made by fuzz/make_seeds.sh into
# fuzz/out/seeds; each target keeps what it learns in
# fuzz/out/corpus/<target>, its log in fuzz/out/logs/<target>.log and any
# input that fails in fuzz/out/artifacts/<target>/. Exits 1 when a
# target found a crash, a leak, undefined behaviour, a failed check or a
# timeout, 2 when the build fails.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
all_targets=(ini_edit_fuzz grp_decompile_fuzz gri_compile_fuzz icm_fuzz gri_roundtrip_fuzz gri_over_grp_fuzz)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
build=${FUZZ_BUILD:-$repo/build-fuzz}
out=$repo/fuzz/out
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cxx=${FUZZ_CXX:-}
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do
    if command -v "$c" >/dev/null; then cxx=$c; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi

# -O1 keeps the code close to the source; assertions stay on.
if ! { cmake -S "$repo" -B "$build" -DPRASK_FUZZ=ON -DPRASK_TESTS=OFF -DCMAKE_CXX_COMPILER="$cxx" \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null &&
       cmake --build "$build" --target fuzz_targets prask -j"$jobs" >/dev/null; }; then
  echo "fuzz: the build failed" >&2
  exit 2
fi

"$repo/fuzz/make_seeds.sh" "$out/seeds" "$build/prask" >/dev/null

# The scratch folders of the targets, in memory where possible.
tmp_parent=/dev/shm
[ -d "$tmp_parent" ] && [ -w "$tmp_parent" ] || tmp_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$tmp_parent/prask-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

max_len() {
  case $1 in
    grp_decompile_fuzz) echo 32768 ;;
    gri_over_grp_fuzz) echo 40960 ;;
    icm_fuzz) echo 4096 ;;
    *) echo 8192 ;;
  esac
}
dict() {
  case $1 in
    ini_edit_fuzz) echo "$repo/fuzz/dict/cmd.dict" ;;
    icm_fuzz) echo "$repo/fuzz/dict/icm.dict" ;;
    gri_compile_fuzz | gri_roundtrip_fuzz | gri_over_grp_fuzz) echo "$repo/fuzz/dict/gri.dict" ;;
    *) echo "" ;;
  esac
}

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs" "$scratch/$t"
  args=(-max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=25 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t/")
  d=$(dict "$t")
  [ -n "$d" ] && [ -f "$d" ] && args+=(-dict="$d")
  PRASK_FUZZ_TMP="$scratch/$t" "$build/fuzz/$t" "${args[@]}" "$out/corpus/$t" "$out/seeds/$t" \
    >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
  echo "fuzz: $t: $result, ${runs:-?} runs in ${seconds} s (log: fuzz/out/logs/$t.log)"
  if [ $result = FAILED ]; then
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|artifact_prefix|Test unit written)' "$out/logs/$t.log" \
      | sed 's/^/fuzz:   /' || true
  fi
done
exit $status
