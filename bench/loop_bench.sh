#!/usr/bin/env bash
# The real loop's figures: runs the benchmarks' build of the program
# (bench_loop, the program with its ticks timed) for a number of seconds per
# render quality, view, day or night (night: the approach end with every light
# group on, as Ctrl+6 gives) and core set, under Xvfb, and prints ticks and
# frames per second as the window got them, the rendering tick's mean and 90th
# percentile, the mean tick that shows a frame without rendering the next, a
# plain tick against a bare flight-model step measured in the same run, the
# time from Start to the first frame, the time per second the ticks were
# blocked (waiting for the rasteriser or, in the cockpit, for Qt's painting
# threads), and the longest time between two frames.
# Ticks are counted at the tick, with the timer's slots lost and the rendering
# tick's 99th percentile; each row ends with the machine's speed, a fixed loop
# timed in the run's process, to compare figures of two machines or hours.
# To compare two builds, run the script for each at the same time on disjoint
# cores (LOOP_BENCH_FOUR, LOOP_BENCH_PAIRS, LOOP_BENCH_ALL=0): the machine's
# speed drifts by several per cent within minutes.
#
#   bench/loop_bench.sh <build-dir> [seconds per run, default 20]
#
# The all-core runs go one after another; the runs pinned to two cores
# (taskset, LP_NUM_THREADS=2) go four at a time on cores 0-1, 2-3, 4-5 and 6-7,
# each with its own X server pinned to its cores. High also runs on four cores
# (LP_NUM_THREADS=4), one run at a time. Settings:
#   LOOP_BENCH_ONLY   a pattern matched against "quality/view/time/cores",
#                     e.g. 'Medium/.*/2', to narrow the set
#   LOOP_BENCH_PAIRS  the two-core sets, default "0,1 2,3 4,5 6,7"
#                     (LOOP_BENCH_SERIAL=1 is "0,1")
#   LOOP_BENCH_FOUR   the four-core set, default 0-3
#   LOOP_BENCH_ALL=0  no runs on all cores
#   LOOP_BENCH_RUNS   runs of each row, default 1 (each its own line)
# More rows (cockpit, day, two cores, on the first pair) run with a worst
# model the model reader takes, from bench_worst_model, in place of the
# aerodrome's apron: "worst" (the reader's own bounds at once) at Default, and
# "fill" (47 transparent cubes about the camera) at Default and High;
# LOOP_BENCH_ONLY matches them as "Default/worst/day/2", "High/fill/day/2".
# Model rows: LOOP_BENCH_MODELS names rows of the model tables (bench_model_texts
# list prints them: o0.. ordinary, h0.. crafted) or model text files (each in
# place of the apron), each run on the first pair at the qualities in
# LOOP_BENCH_MODEL_QUALITIES (default 0, the default entry; 3 is High), by day,
# from an outside camera held at LOOP_BENCH_MODEL_CAMERA ("x y z tx ty tz",
# default "-60 -60 40 60 60 5": over the apron's corner, looking across it,
# where the model stands), or, for a row that stands in for the farm's tower
# or blades, with the wind farm shown (Ctrl+W) from a camera held at
# LOOP_BENCH_FARM_CAMERA (default "700 700 150 -200 -200 60" from the farm's
# place: over its corner, looking across it); LOOP_BENCH_SHOTS
# names a folder each row's last frame is saved to. With LOOP_BENCH_MODELS
# set the other rows run only when LOOP_BENCH_ONLY asks for them.
set -u
build=${1:?usage: loop_bench.sh <build-dir> [seconds]}
seconds=${2:-20}
exe=$build/bench_loop
[ -x "$exe" ] || { echo "no benchmark program at $exe" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "Xvfb is needed (apt-get install xvfb)" >&2; exit 1; }
warmup=${LOOP_BENCH_WARMUP:-3}
runs=${LOOP_BENCH_RUNS:-1}
four=${LOOP_BENCH_FOUR:-0-3}
ncpu=$(nproc)
work=$(mktemp -d /tmp/loop_bench.XXXXXX)
servers=()
cleanup() {
  for p in "${servers[@]}"; do kill "$p" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts an X server (on the given cores, or all); its display number goes to $xdisp.
start_x() {
  local cores=$1 fifo=$work/xfd.$RANDOM pin=()
  [ "$cores" = all ] || pin=(taskset -c "$cores")
  mkfifo "$fifo"
  "${pin[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
  servers+=($!)
  read -r xdisp < "$fifo"
  rm -f "$fifo"
}

# The number of cores in a taskset list such as 0,1 or 0-3.
ncores() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}

qname() { case $1 in 0) echo Default ;; 1) echo Poor ;; 2) echo Medium ;; 3) echo High ;; esac; }

# run <display> <cores|all> <quality> <view> <night> <stats file>
run() {
  local display=$1 cores=$2 q=$3 view=$4 night=$5 out=$6 pin=() threads=()
  if [ "$cores" != all ]; then
    pin=(taskset -c "$cores")
    threads=(LP_NUM_THREADS="$(ncores "$cores")")
  fi
  env DISPLAY=":$display" QT_QPA_PLATFORM=xcb ALSOFT_DRIVERS=null "${threads[@]}" \
    CRV44_BENCH_STATS="$out" CRV44_BENCH_QUALITY="$q" CRV44_BENCH_VIEW="$view" CRV44_BENCH_NIGHT="$night" \
    CRV44_BENCH_SECONDS="$seconds" CRV44_BENCH_WARMUP="$warmup" \
    timeout $((seconds + warmup + 60)) "${pin[@]}" "$exe" > "$out.log" 2>&1
}

configs=()
for q in 1 2 0 3; do
  for view in cockpit outside; do
    for night in 0 1; do configs+=("$q $view $night"); done
  done
done
wanted() {  # quality view night cores
  local t; t="$(qname "$1")/$2/$([ "$3" = 1 ] && echo night || echo day)/$4"
  if [ -z "${LOOP_BENCH_ONLY:-}" ]; then [ -z "${LOOP_BENCH_MODELS:-}" ]; else [[ "$t" =~ ${LOOP_BENCH_ONLY} ]]; fi
}

t_begin=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# All cores, one run at a time.
if [ "${LOOP_BENCH_ALL:-1}" != 0 ] && { [ -z "${LOOP_BENCH_MODELS:-}" ] || [ -n "${LOOP_BENCH_ONLY:-}" ]; }; then
  start_x all
  dall=$xdisp
  i=0
  for c in "${configs[@]}"; do
    set -- $c
    i=$((i + 1))
    wanted "$1" "$2" "$3" all || continue
    for r in $(seq "$runs"); do run "$dall" all "$1" "$2" "$3" "$work/all.$i.$r"; done
  done
fi

# Two cores: runs on disjoint pairs at the same time, each with its own X server.
if [ -n "${LOOP_BENCH_PAIRS:-}" ]; then read -r -a pairs <<< "$LOOP_BENCH_PAIRS"
elif [ "${LOOP_BENCH_SERIAL:-0}" = 1 ] || [ "$ncpu" -lt 8 ]; then pairs=("0,1")
else pairs=("0,1" "2,3" "4,5" "6,7"); fi
declare -A disp
for p in "${pairs[@]}"; do
  start_x "$p"
  disp[$p]=$xdisp
done
i=0
slot=0
pids=()
for c in "${configs[@]}"; do
  set -- $c
  i=$((i + 1))
  wanted "$1" "$2" "$3" 2 || continue
  for r in $(seq "$runs"); do
    p=${pairs[$slot]}
    run "${disp[$p]}" "$p" "$1" "$2" "$3" "$work/two.$i.$r" &
    pids+=($!)
    slot=$((slot + 1))
    if [ "$slot" -ge "${#pairs[@]}" ]; then
      wait "${pids[@]}"
      pids=()
      slot=0
    fi
  done
done
[ ${#pids[@]} -eq 0 ] || wait "${pids[@]}"

# Four cores, High only, one run at a time.
if [ "$ncpu" -ge 4 ]; then
  start_x "$four"
  dfour=$xdisp
  i=0
  for c in "${configs[@]}"; do
    set -- $c
    i=$((i + 1))
    [ "$1" = 3 ] || continue
    wanted "$1" "$2" "$3" 4 || continue
    for r in $(seq "$runs"); do run "$dfour" "$four" "$1" "$2" "$3" "$work/four.$i.$r"; done
  done
fi

# The worst models, on the first pair of cores.
worst_rows=("worst 0" "fill 0" "fill 3")
for w in "${worst_rows[@]}"; do
  set -- $w
  wanted "$2" "$1" 0 2 || continue
  [ -d "$work/$1" ] || "$build/bench_worst_model" "$build" "$work/$1" $([ "$1" = fill ] && echo fill) > "$work/$1.txt" 2>&1 ||
    continue
  for r in $(seq "$runs"); do exe=$work/$1/bench_loop run "${disp[${pairs[0]}]}" "${pairs[0]}" "$2" cockpit 0 "$work/$1.$2.$r"; done
done

# The model tables' rows, on the first pair of cores.
models=(${LOOP_BENCH_MODELS:-})
mi=0
for m in "${models[@]}"; do
  mi=$((mi + 1))
  dir=$work/model.$mi
  "$build/bench_model_texts" "$build" "$dir" "$m" > "$work/model.$mi.txt" 2>&1 || continue
  # The wind farm's models are seen with the farm shown, from outside (Ctrl+W).
  situation=-1 camera=${LOOP_BENCH_MODEL_CAMERA:-"-60 -60 40 60 60 5"}
  grep -qE 'in lists.* (3230|3235)' "$work/model.$mi.txt" &&
    situation=7 camera=${LOOP_BENCH_FARM_CAMERA:-"700 700 150 -200 -200 60"}
  for q in ${LOOP_BENCH_MODEL_QUALITIES:-0}; do
    for r in $(seq "$runs"); do
      shot=
      [ -z "${LOOP_BENCH_SHOTS:-}" ] || { mkdir -p "$LOOP_BENCH_SHOTS"; shot=$LOOP_BENCH_SHOTS/$(basename "$m").$q.$r.png; }
      exe=$dir/bench_loop CRV44_BENCH_SITUATION=$situation CRV44_BENCH_CAMERA=$camera CRV44_BENCH_SHOT=$shot \
        run "${disp[${pairs[0]}]}" "${pairs[0]}" "$q" cockpit 0 "$work/model.$mi.$q.$r"
    done
  done
done
t_end=$(date +%s)

val() { sed -n "s/^$2=//p" "$1" 2> /dev/null; }
ms() { awk -v u="$1" 'BEGIN { printf "%.2f", u / 1000 }'; }
fmt='%-8s %-8s %-11s %-5s %8s %5s %5s %8s %9s %7s %7s %7s %7s %10s %9s %8s %6s %8s %10s %7s %8s\n'
printf "$fmt" quality view time cores ticks/s lost late frames/s render-ms p90-ms p99-ms cpu-ms queue-ms present-ms \
  plain-us step-us ratio start-ms blocked-ms/s gap-ms speed-ms
# A per-second figure of the rendering ticks, per rendering tick.
per_render_tick() {
  awk -v v="$(val "$1" "$2")" -v s="$(val "$1" seconds)" -v n="$(val "$1" render_ticks)" \
    'BEGIN { if (n > 0) printf "%.2f", v * s / n; else printf "-" }'
}
# row <quality name> <view> <time> <cores> <stats file> <plain-us> <ratio> <present-ms>
row() {
  local f=$5
  printf "$fmt" "$1" "$2" "$3" "$4" "$(val "$f" ticks_per_s)" "$(val "$f" lost_ticks)" "$(val "$f" lost_late_ticks)" \
    "$(val "$f" frames_per_s)" "$(ms "$(val "$f" render_tick_mean_us)")" "$(ms "$(val "$f" render_tick_p90_us)")" \
    "$(ms "$(val "$f" render_tick_p99_us)")" "$(per_render_tick "$f" frame_tick_run_ms_per_s)" \
    "$(per_render_tick "$f" frame_tick_queued_ms_per_s)" "$8" "$6" "$(val "$f" fm_step_median_us)" "$7" \
    "$(val "$f" start_to_first_frame_ms)" "$(val "$f" blocked_ms_per_s)" "$(val "$f" longest_gap_ms)" "$(val "$f" speed_ms)"
}
for set in all two four; do
  i=0
  for c in "${configs[@]}"; do
    set -- $c
    i=$((i + 1))
    case $set in all) cores=$ncpu ;; two) cores=2 ;; four) cores=4 ;; esac
    tname=$([ "$3" = 1 ] && echo "night+all" || echo day)
    for r in $(seq "$runs"); do
      f=$work/$set.$i.$r
      [ -e "$f.log" ] || continue
      if [ ! -s "$f" ]; then
        printf '%-8s %-8s %-11s %-5s  failed: %s\n' "$(qname "$1")" "$2" "$tname" "$cores" \
          "$(tail -1 "$f.log" 2> /dev/null)"
        continue
      fi
      plain=$(val "$f" plain_tick_median_us)
      ratio=$(val "$f" plain_tick_ratio)
      if [ "$(val "$f" plain_ticks)" = 0 ]; then plain=-; ratio=-; fi
      present=$(ms "$(val "$f" present_tick_mean_us)")
      [ "$(val "$f" present_ticks)" = 0 ] && present=-
      row "$(qname "$1")" "$2" "$tname" "$cores" "$f" "$plain" "$ratio" "$present"
    done
  done
done
for w in "${worst_rows[@]}"; do
  set -- $w
  for r in $(seq "$runs"); do
    f=$work/$1.$2.$r
    [ -e "$f.log" ] || continue
    if [ ! -s "$f" ]; then printf '%-8s %-8s %-11s %-5s  failed: %s\n' "$(qname "$2")" "$1" day 2 "$(tail -1 "$f.log")"; continue; fi
    row "$(qname "$2")" "$1" day 2 "$f" "$(val "$f" plain_tick_median_us)" "$(val "$f" plain_tick_ratio)" \
      "$(ms "$(val "$f" present_tick_mean_us)")"
  done
done
mi=0
for m in "${models[@]}"; do
  mi=$((mi + 1))
  for q in ${LOOP_BENCH_MODEL_QUALITIES:-0}; do
    for r in $(seq "$runs"); do
      f=$work/model.$mi.$q.$r
      if [ ! -e "$f.log" ]; then printf '%-8s %-8s  failed: %s\n' "$(qname "$q")" "$m" "$(tail -1 "$work/model.$mi.txt")"; continue; fi
      if [ ! -s "$f" ]; then printf '%-8s %-8s %-11s %-5s  failed: %s\n' "$(qname "$q")" "$m" day 2 "$(tail -1 "$f.log")"; continue; fi
      row "$(qname "$q")" "$(basename "$m")" day 2 "$f" "$(val "$f" plain_tick_median_us)" "$(val "$f" plain_tick_ratio)" \
        "$(ms "$(val "$f" present_tick_mean_us)")"
    done
  done
done
for m in worst fill; do [ -s "$work/$m.txt" ] && echo "$m: $(tail -1 "$work/$m.txt")"; done
mi=0
for m in "${models[@]}"; do mi=$((mi + 1)); [ -s "$work/model.$mi.txt" ] && echo "$(tail -1 "$work/model.$mi.txt")"; done
echo
echo "build: $build; ${seconds} s per run after ${warmup} s from Start; 2-core runs ${#pairs[@]} at a time (cores ${pairs[*]});"
echo "  4-core runs on cores $four"
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg); wall $((t_end - t_begin)) s"
echo "ticks/s: ticks counted at the tick; lost: the timer's slots no tick took (8 ms each), late those"
echo "  seen as ticks a whole interval or more late; render-ms, p90-ms, p99-ms: mean, 90th and 99th percentile of the ticks"
echo "  that started a frame; cpu-ms, queue-ms: such a tick's mean time on a core and waiting for one"
echo "  (other work on its cores);"
echo "present-ms: mean tick that showed a frame without starting the next (none where every"
echo "  frame is shown by the tick that starts the next); plain-us: median tick without frame work;"
echo "step-us: median bare flight-model step in the same process; ratio = plain-us / step-us;"
echo "start-ms: Start to the first frame painted, seen at the next tick (up to one tick late);"
echo "blocked-ms/s: time per second the ticks' thread slept, waiting for the rasteriser or, in the"
echo "  cockpit, for Qt's painting threads drawing the instruments (wall time less its time on a"
echo "  core and its time queued for one); gap-ms: the longest time between two frames painted,"
echo "  as the ticks saw them; speed-ms: the machine's speed, a fixed integer loop timed in the run's"
echo "  own process on its cores after the run (best of 7; lower is faster)"
