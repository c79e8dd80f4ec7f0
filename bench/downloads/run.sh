#!/usr/bin/env bash
# Background download figures, through the remote-party simulator on loopback: the download queue
# and its downloader fetching a 200 MB file against curl fetching the same file through the same
# simulator (9 runs each, taken in turns, median), and the GUI thread's longest event-loop stall
# while the queue downloads.
# Prints the figures bench/run_all.sh reads as "key=value" lines (bench/common/figures.sh).
# Usage: bench/downloads/run.sh [build dir]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
# shellcheck source=../common/figures.sh
source "$root/bench/common/figures.sh"
# shellcheck source=../common/lib.sh
source "$root/bench/common/lib.sh"
command -v curl >/dev/null || apt-get install -y curl >/dev/null

lid=5e1d0c0ffee0000000000001
cid=5e1d0c0ffee0000000000002
mid=5e1d0c0ffee00000000000b1
size=200000000
media="$work/root/$lid/$cid"
mkdir -p "$media" "$work/course"
head -c $size /dev/urandom > "$media/$mid.vesk"

echo '{}' > "$work/open.json"
sim_start "$work/open.json"
url="http://dl0.$(awk -F= '/^cdn_domain/ {print $2}' "$work/edition.ini")/$lid/$cid/$mid.vesk?r=0&f=3&v=32&bytes=0"

echo "== 200000000 bytes over loopback (9 runs each, taken in turns, median ms)"
: > "$work/ours"; : > "$work/theirs"; : > "$work/stalls"
for _ in $(seq 9); do
  rm -f "$work/course/$mid.vesk" "$work/curl.bin"
  line=$("$bin/bench-sdownloads" "$lid/$cid/$mid" $size "$work/course")
  echo "$line" | awk '/^sdownloads/ {print $5}' >> "$work/ours"
  echo "$line" | awk '/^sdownloads/ {print $9 " " $11 " " $13 " " $15}' >> "$work/stalls"
  curl -s -x "http://127.0.0.1:$port" -o "$work/curl.bin" -w '%{time_total}\n' "$url" | awk '{print $1 * 1000}' >> "$work/theirs"
done
cmp -s "$work/course/$mid.vesk" "$media/$mid.vesk" && echo "the queue's copy is identical"
echo "queue runs: $(tr '\n' ' ' < "$work/ours")"
echo "curl runs:  $(tr '\n' ' ' < "$work/theirs")"
echo "GUI stall ms, progress reports, last byte ms, second report ms per run: $(tr '\n' ';' < "$work/stalls")"
ours=$(median < "$work/ours")
theirs=$(median < "$work/theirs")
stall=$(awk '{print $1}' "$work/stalls" | sort -n | tail -1)
printf 'queue %.0f ms (%.1f MB/s); curl %.0f ms (%.1f MB/s); throughput ratio queue/curl %.3f; longest GUI stall %.1f ms\n' \
  "$ours" "$(echo "200000 / $ours" | bc -l)" "$theirs" "$(echo "200000 / $theirs" | bc -l)" \
  "$(echo "$theirs / $ours" | bc -l)" "$stall"
say_figure queue.ours_ms "$ours" 0
say_figure queue.curl_ms "$theirs" 0
say_figure queue.stall_ms "$stall"
