#!/usr/bin/env bash
# Every benchmark of the project in one go, then one table: what is measured, our figure, the
# peer's figure from the same run (ffmpeg for decoding, curl for downloading, a bare window for
# starting, the same playback with nothing fetched, the physical limit where there is no peer),
# their ratio, the target and whether it is met. Each benchmark takes its runs in turns with its
# peer and reports medians; the logs stay in the folder named at the end.
# The table reads only the benchmarks' "key=value" lines (bench/common/figures.sh). A figure that
# is missing or no plain number is an error: its row names the key, the keys are listed after the
# table and the script exits non-zero, so a benchmark whose output changed cannot pass unseen.
# Usage: bench/run_all.sh [build dir] [soak minutes]   (default: build, 3; 30 for the full soak)
#        bench/run_all.sh --table LOG_DIR [soak minutes]   the table alone, from the logs of a run
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=common/figures.sh
source "$root/bench/common/figures.sh"
failed=()

run() {
  local name=$1; shift
  echo "running $name ..." >&2
  if ! "$@" > "$logs/$name.log" 2>&1; then
    failed+=("$name")
    echo "  $name failed; see $logs/$name.log" >&2
  fi
}

if [ "${1:-}" = "--table" ]; then
  if [ ! -d "${2:-}" ]; then
    echo "usage: bench/run_all.sh --table LOG_DIR [soak minutes]" >&2
    exit 2
  fi
  logs="$(cd "$2" && pwd)"
  soak="${3:-3}"
else
  build="${1:-$root/build}"
  soak="${2:-3}"
  logs="$(mktemp -d /tmp/tarnel-bench.XXXXXX)"
  run playback bash "$root/bench/playback/run.sh" "$build"
  run progressive bash "$root/bench/progressive/run.sh" "$build"
  run downloads bash "$root/bench/downloads/run.sh" "$build"
  run smooth bash "$root/bench/smooth/run.sh" "$build"
  run tree bash "$root/bench/tree/run.sh" "$build"
  run startup bash "$root/bench/startup/run.sh" "$build"
  run memory bash "$root/bench/memory/run.sh" "$build" "$soak"
fi

rows=()
missing=()
# Each log's "key=value" lines, read once: "LOG KEY" -> the value of the key's first line; "LOG"
# itself marks the log as read.
declare -A figures=()
load_figures() {
  local line
  figures[$1]=read
  [ -r "$logs/$1.log" ] || return 0
  while IFS= read -r line; do
    figures["$1 ${line%%=*}"]=${line#*=}
  done < <(awk '{k = substr($0, 1, index($0, "=") - 1)} k != "" && !seen[k]++' "$logs/$1.log")
}
# take "LOG KEY": the figure KEY of LOG's benchmark into the caller's `got` when it is a plain
# number; otherwise "KEY (LOG.log)" joins the caller's `lost`.
take() {
  local log=${1%% *}
  [ -n "${figures[$log]:-}" ] || load_figures "$log"
  got=${figures[$1]:-}
  [[ $got =~ $bench_figure_pattern ]] || got=""
  [ -n "$got" ] || lost+=("${1#* } ($log.log)")
}

# measure | ours | peer (what) | ratio ours/peer | target | met. OURS and PEER are "LOG KEY" (PEER
# may be empty); TARGET is a number or "LOG KEY"; OP is le or ge, on the ratio when it starts with r.
row() {
  local what=$1 peername=$4 unit=$5 op=$6 target=$7 ours peer="" ratio="-" met="n/a" got lost=()
  take "$2"
  ours=${got:-?}
  if [ -n "$3" ]; then
    take "$3"
    peer=${got:-?}
  fi
  case "$target" in *" "*)
    take "$target"
    target=${got:-?}
    ;;
  esac
  if [ ${#lost[@]} -gt 0 ]; then
    missing+=("${lost[@]}")
    met="missing: $(printf '%s, ' "${lost[@]}" | sed 's/, $//')"
  else
    # The ratio, when there is a peer, and whether the target is met: one awk for the arithmetic.
    IFS=$'\t' read -r ratio met < <(awk -v a="$ours" -v b="$peer" -v t="$target" -v op="$op" 'BEGIN {
      r = "-"
      if (b != "" && b != 0) r = sprintf("%.2f", a / b)
      j = (substr(op, 1, 1) == "r") ? r : a # the target is on the ratio
      if (j == "-") m = "no ratio (peer 0)"
      else if (op ~ /le$/) m = (j + 0 <= t + 0) ? "yes" : "NO"
      else m = (j + 0 >= t + 0) ? "yes" : "NO"
      printf "%s\t%s\n", r, m
    }')
  fi
  local sign="<="
  case "$op" in ge|rge) sign=">=" ;; esac
  local tgt="$sign $target $unit"
  [ "${op:0:1}" = "r" ] && tgt="ratio $sign $target"
  local line
  printf -v line '| %s | %s %s | %s | %s | %s | %s |' "$what" "$ours" "$unit" "${peer:+$peer $unit ($peername)}" "$ratio" "$tgt" "$met"
  rows+=("$line")
}

# Decoding: seconds of wall time for a 60 s 1280x720 source, scaled to 960x540, ffmpeg with as many
# threads as the engine takes (its own choice, all the cores, is in the log).
row "decode and filters, 60 s 720p" "playback decode.ours_s" "playback decode.ffmpeg_s" "ffmpeg, same threads" \
  s rle 1.0
# Against FFmpeg's libraries doing the same in one process with the same threads: the engine adds
# its container reader, the sound's graph and device, the player's queue and the hand-over to the
# window's thread; a seek also flushes the queue and makes the sound's graph again, and its figures
# are a few milliseconds, where one of them is a large part.
row "first picture of a local file" "playback start.median_ms" "playback start.ffmpeg_ms" \
  "FFmpeg libraries alone" ms rle 1.5
row "seek to the first new picture" "playback seek.median_ms" "playback seek.ffmpeg_ms" \
  "FFmpeg libraries alone" ms rle 2.0
# Progressive start at twice the bitrate against fetching the awaited cushion at that rate.
row "progressive start, 1 MiB cushion" "progressive pcache1.median_ms" "progressive pcache1.fetch_ms" \
  "physical limit" ms rle 1.2
row "progressive downloader, 200 MB" "progressive downloader.ours_ms" "progressive downloader.curl_ms" \
  "curl" ms rle 1.25
row "download queue, 200 MB" "downloads queue.ours_ms" "downloads queue.curl_ms" "curl" ms rle 1.25
row "GUI stall while the queue fetches" "downloads queue.stall_ms" "" "" ms le 50
# The worst run's stall, held to the time a stall starts to show: its peer, a few milliseconds that
# vary by ten times between runs, makes no ratio worth judging.
row "GUI stall, playing while both fetch" "smooth smooth.loaded_stall_ms" "smooth smooth.alone_stall_ms" \
  "playing alone" ms le 50
row "frames dropped, playing while both fetch" "smooth smooth.loaded_dropped" "smooth smooth.alone_dropped" \
  "playing alone" frames le "smooth smooth.alone_dropped"
row "course tree of 2,000 items opened" "tree tree.build_shown.median_ms" "" "" ms le 250
row "course tree reopened" "tree tree.rebuild_shown.median_ms" "" "" ms le 150
row "course tree search after the delay" "tree tree.filter_shown.median_ms" "" "" ms le 20
# The same at ten times the size, against the 2,000 of the same run: a cost that grows no faster
# than the part on screen stays near 1.
row "course tree of 20,000 items opened" "tree tree20000.build_shown.median_ms" \
  "tree tree.build_shown.median_ms" "2,000 items" ms rle 1.5
row "course tree of 20,000 reopened" "tree tree20000.rebuild_shown.median_ms" \
  "tree tree.rebuild_shown.median_ms" "2,000 items" ms rle 1.5
row "course tree of 20,000 searched" "tree tree20000.filter_shown.median_ms" \
  "tree tree.filter_shown.median_ms" "2,000 items" ms rle 1.5
# What comes from the event loop after the paint grows with the course, as the list's does.
row "course tree of 20,000 whole (after the paint)" "tree tree20000.build_whole.median_ms" \
  "tree tree.build_whole.median_ms" "2,000 items" ms rle 12
row "start to window shown, 200 courses" "startup startup.ours_ms" "startup startup.bare_ms" "bare window" \
  ms rle 1.5
row "start to window shown, 2,000 courses" "startup startup2000.ours_ms" "startup startup2000.bare_ms" \
  "bare window" ms rle 1.5
row "course list of 200 shown" "startup courses.list_shown.median_ms" "" "" ms le 100
row "course list of 2,000 shown" "startup courses2000.list_shown.median_ms" \
  "startup courses.list_shown.median_ms" "200 courses" ms rle 1.5
row "course list of 200 whole (after the paint)" "startup courses.list_whole.median_ms" "" "" ms le 100
row "course list of 2,000 whole (after the paint)" "startup courses2000.list_whole.median_ms" \
  "startup courses.list_whole.median_ms" "200 courses" ms rle 12
row "course list search after the delay" "startup courses.filter_shown.median_ms" "" "" ms le 20
row "course list of 2,000 searched" "startup courses2000.filter_shown.median_ms" \
  "startup courses.filter_shown.median_ms" "200 courses" ms rle 1.5
# The engine's library loads on its own thread after the first paint; the first start makes the
# engine from it.
row "engine library loaded (after the paint)" "startup engine.load_ms" "" "" ms le 300
row "first playback waits for the engine" "startup engine.make_ms" "" "" ms le 5
row "peak memory, 2,000 items open, 720p playing" "memory memory.peak_mb" "" "" MB le 200
if [ "$soak" -ge 10 ]; then
  row "memory growth per 10 min ($soak min soak)" "memory memory.growth_mb_per_10min" "" "" MB le 5
else
  # Two minutes after the warm-up say more about the caches filling than about a leak.
  lost=()
  take "memory memory.growth_mb_per_10min"
  missing+=("${lost[@]}")
  rows+=("| memory growth per 10 min ($soak min soak) | ${got:-?} MB | | - | <= 5 MB | ${got:+judged from 10 minutes on}${lost[*]:+missing: ${lost[*]}} |")
fi

echo
echo "| measure | ours | peer, same run | ratio | target | met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Rows with a peer are judged by their ratio, which holds on any machine. Rows without one are"
echo "judged by their absolute target, set on 2-core machines such as this one (below)."
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"
status=0
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  status=1
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "missing figures (no line \"key=number\" in the log):"
  printf '  %s\n' "${missing[@]}"
  status=1
fi
exit "$status"
