#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given
# number of seconds, starting from seeds cut from the built archive:
#   tools/fuzz.sh [seconds] [target ...]     targets: chunklist archive sgi bmp wav scene scenedraw scenecompare modelgen world
# Inputs that crash a target are kept in build-fuzz/fuzz/findings/; the
# script fails when there is one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CRV44_FUZZ_BUILD_DIR:-$top/build-fuzz}
cache=${CRV44_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/crv44}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(chunklist archive sgi bmp wav scene scenedraw scenecompare modelgen world)

# Seeds come from the main build's archive when there is one; otherwise this
# build writes its own.
archive_opt=()
main_build=${CRV44_BUILD_DIR:-$top/build}
[ -f "$main_build/data/crv44.bin" ] && archive_opt=(-DCRV44_FUZZ_ARCHIVE="$main_build/data/crv44.bin")
# CRV44_FUZZ_NO_BUILD=1: several runs side by side share one build made beforehand.
if [ -z "${CRV44_FUZZ_NO_BUILD:-}" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCRV44_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJSBSIM_ROOT="$cache/jsbsim-1.3.3" "${archive_opt[@]}" > /dev/null
  cmake --build "$build" -j "${CRV44_JOBS:-$(nproc)}" --target fuzz_all > "$build/fuzz-build.log" || {
    tail -50 "$build/fuzz-build.log"; exit 1; }
fi

# Largest input each target takes: an archive needs its 65,536-byte header.
# The world target's light archive takes under 200 KB; a larger bound would
# let the in-memory corpus of whole archives outgrow the memory limit (the
# whole shipped archive, 8 MB, is taken cut to the bound).
# The model generator takes a few numbers, not text.
max_len() { case $1 in world) echo 1048576 ;; archive) echo 262144 ;; scene|scenedraw|scenecompare|chunklist) echo 65536 ;; modelgen) echo 64 ;; *) echo 32768 ;; esac; }
# The targets that draw what they read: an input that takes more than 2 s or
# holds more than 2 GB (the program's 1 GB, doubled for the sanitizers) is a
# finding, as a model that slows the program to seconds a frame would be. The
# check lets a model's first frame take up to 5 s (a fan of 22,740 triangles
# makes the library's normals for 1.2 s, and libFuzzer runs an input twice
# when it looks for leaks): modelgen, whose later frames the target itself
# holds to the check's estimate, is given twice that.
time_limit() { case $1 in scenedraw) echo 2 ;; *) echo 10 ;; esac; }
rss_limit() { case $1 in scenedraw|modelgen) echo 2048 ;; *) echo 2560 ;; esac; }

# The world target keeps each input's scenery objects, as the program keeps
# them for its run: it looks for leaks at the end of a run rather than after
# each input, and runs in parts of at most a minute, each a fresh process on
# the shared corpus, so that what it keeps stays within the memory limit.
# The scene targets mutate with the reader's words (node types, fields, enum names).
target_flags() { case $1 in world) echo -detect_leaks=0 ;; scene|scenedraw|scenecompare) echo "-dict=$top/fuzz/scene.dict" ;; esac; }
part_seconds() { case $1 in world) echo 60 ;; *) echo "$seconds" ;; esac; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
for t in "${targets[@]}"; do
  corpus=$build/fuzz/corpus/$t findings=$build/fuzz/findings
  mkdir -p "$corpus" "$findings"
  log=$build/fuzz/$t.log
  : > "$log"
  result=ok runs=0 left=$seconds
  while [ "$left" -gt 0 ]; do
    part=$(part_seconds "$t")
    [ "$part" -lt "$left" ] || part=$left
    if ! "$build/fuzz/fuzz_$t" -max_total_time="$part" -max_len="$(max_len "$t")" -timeout="$(time_limit "$t")" -rss_limit_mb="$(rss_limit "$t")" \
         $(target_flags "$t") -print_final_stats=1 -artifact_prefix="$findings/$t-" "$corpus" "$build/fuzz/seeds/$t" >> "$log" 2>&1; then
      result="FINDING (see $log)"
      status=1
    fi
    [ "$result" = ok ] || break
    n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
    runs=$((runs + n)) left=$((left - part))
  done
  printf 'fuzz %-12s %4ss  %10s runs  %s\n' "$t" "$seconds" "$runs" "$result"
done
exit $status
