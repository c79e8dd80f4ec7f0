#!/usr/bin/env bash
# Every benchmark of the project in one go, then one table: what is measured, our figure, the
# peer's figure from the same run (ffmpeg for decoding, curl for downloading, a bare window for
# starting, the same playback with nothing fetched, the physical limit where there is no peer),
# their ratio, the target and whether it is met. Each benchmark takes its runs in turns with its
# peer and reports medians; the logs stay in the folder named at the end.
# Usage: bench/run_all.sh [build dir] [soak minutes]   (default: build, 3; 30 for the full soak)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
soak="${2:-3}"
logs="$(mktemp -d /tmp/tarnel-bench.XXXXXX)"
failed=()

run() {
  local name=$1; shift
  echo "running $name ..." >&2
  if ! "$@" > "$logs/$name.log" 2>&1; then
    failed+=("$name")
    echo "  $name failed; see $logs/$name.log" >&2
  fi
}

run playback bash "$root/bench/playback/run.sh" "$build"
run progressive bash "$root/bench/progressive/run.sh" "$build"
run downloads bash "$root/bench/downloads/run.sh" "$build"
run smooth bash "$root/bench/smooth/run.sh" "$build"
run tree bash "$root/bench/tree/run.sh" "$build"
run startup bash "$root/bench/startup/run.sh" "$build"
run memory bash "$root/bench/memory/run.sh" "$build" "$soak"

# The n-th number on the first line of `log` that matches `pattern` (fields split on blanks).
field() { awk -v p="$2" -v n="$3" '$0 ~ p {print $n; exit}' "$logs/$1.log" | tr -d ';s,'; }
# The median of the numbers on the line after the first line matching `pattern`, or on the
# second line after it when `second` is set.
after() {
  awk -v p="$2" -v k="${3:-1}" 'f && ++c == k {print; exit} $0 ~ p {f=1}' "$logs/$1.log" |
    tr ' ' '\n' | grep -E '^[0-9.]+$' | sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]}'
}
# The word after `key` on the first line matching `pattern`.
kv() { awk -v p="$2" -v k="$3" '$0 ~ p {for (i = 1; i < NF; i++) if ($i == k) {print $(i + 1); exit}}' "$logs/$1.log" | tr -d ';'; }
# The median of a line "<label> median X ms".
med() { awk -v p="$2" '$0 ~ p {for (i = 1; i < NF; i++) if ($i == "median") {print $(i + 1); exit}}' "$logs/$1.log"; }

rows=()
# measure | ours | peer (what) | ratio ours/peer | target | met, with `better` low or high
row() {
  local what=$1 ours=$2 peer=$3 peername=$4 unit=$5 op=$6 target=$7 ratio="-" met="n/a"
  if [ -n "$ours" ] && [ -n "$peer" ] && [ "$peer" != "-" ]; then
    ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN {if (b != 0) printf "%.2f", a / b; else print "-"}')
  fi
  local judged=$ours
  [ "${op:0:1}" = "r" ] && judged=$ratio # the target is on the ratio
  if [ -n "$judged" ] && [ "$judged" != "-" ]; then
    case "$op" in
      le|rle) met=$(awk -v a="$judged" -v t="$target" 'BEGIN {print (a <= t) ? "yes" : "NO"}') ;;
      ge|rge) met=$(awk -v a="$judged" -v t="$target" 'BEGIN {print (a >= t) ? "yes" : "NO"}') ;;
    esac
  else
    ours=${ours:-?}
    met="no figure"
  fi
  local sign="<="
  case "$op" in ge|rge) sign=">=" ;; esac
  local tgt="$sign $target $unit"
  [ "${op:0:1}" = "r" ] && tgt="ratio $sign $target"
  rows+=("$(printf '| %s | %s %s | %s | %s | %s | %s |' "$what" "$ours" "$unit" "${peer:+$peer $unit ($peername)}" "$ratio" "$tgt" "$met")")
}

# Decoding: seconds of wall time for a 60 s 1280x720 source, scaled to 960x540.
row "decode and filters, 60 s 720p" "$(field playback '^tarnel-play --null-audio' 3)" \
  "$(field playback '^tarnel-play --null-audio' 5)" "ffmpeg" s rle 1.0
row "first picture of a local file" "$(after playback '^== start latency')" \
  "$(after playback '^== start latency' 2)" "ffmpeg whole process" ms le 100
row "seek to the first new picture" "$(after playback '^== seek latency')" \
  "$(after playback '^== seek latency' 2)" "ffmpeg -ss whole process" ms le 50
# Progressive start at twice the bitrate against fetching the awaited cushion at that rate.
row "progressive start, 1 MiB cushion" "$(kv progressive '^pcache 1:' median)" \
  "$(kv progressive '^pcache 1:' rate)" "physical limit" ms rle 1.2
row "progressive downloader, 200 MB" "$(field progressive '^downloader [0-9]' 2)" \
  "$(kv progressive '^downloader [0-9]' curl)" "curl" ms rle 1.25
row "download queue, 200 MB" "$(field downloads '^queue [0-9]' 2)" "$(kv downloads '^queue [0-9]' curl)" \
  "curl" ms rle 1.25
row "GUI stall while the queue fetches" "$(awk '/^queue [0-9]/ {print $(NF-1)}' "$logs/downloads.log")" "" "" ms le 50
row "GUI stall, playing while both fetch" "$(awk '/^smooth/ {print $9}' "$logs/smooth.log")" \
  "$(awk '/^smooth/ {print $5}' "$logs/smooth.log")" "playing alone" ms le 50
row "frames dropped, playing while both fetch" "$(awk '/^smooth/ {print $7}' "$logs/smooth.log")" \
  "$(awk '/^smooth/ {print $3}' "$logs/smooth.log")" "playing alone" frames le \
  "$(awk '/^smooth/ {print $3}' "$logs/smooth.log")"
row "course tree of 2,000 items opened" "$(med tree '^build and shown')" "" "" ms le 250
row "course tree reopened" "$(med tree '^rebuild and shown')" "" "" ms le 150
row "course tree search after the delay" "$(med tree '^filter and shown')" "" "" ms le 20
row "start to window shown, 200 courses" "$(field startup '^startup ours_ms' 3)" \
  "$(field startup '^startup ours_ms' 5)" "bare window" ms le 300
row "course list of 200 built" "$(med startup '^list and shown')" "" "" ms le 100
row "course list search after the delay" "$(med startup '^filter and shown')" "" "" ms le 20
row "peak memory, 2,000 items open, 720p playing" "$(awk '/^memory / {print $3}' "$logs/memory.log")" "" "" MB le 200
if [ "$soak" -ge 10 ]; then
  row "memory growth per 10 min ($soak min soak)" "$(awk '/^memory / {print $5}' "$logs/memory.log")" "" "" MB le 5
else
  # Two minutes after the warm-up say more about the caches filling than about a leak.
  rows+=("| memory growth per 10 min ($soak min soak) | $(awk '/^memory / {print $5}' "$logs/memory.log") MB | | - | <= 5 MB | judged from 10 minutes on |")
fi

echo
echo "| measure | ours | peer, same run | ratio | target | met |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
