#!/usr/bin/env bash
# Playback while both downloaders fetch at full loopback speed: a 1280x720 video played from the
# delivery network (the progressive downloader fetching it) while the window's download queue
# fetches a 200 MB file, against the same video played from a local file with nothing fetched;
# real sound on the PulseAudio null sink, painter path. Reports the frames dropped and the longest
# stall of the thread that receives the pictures and runs the queue, per run, then the median
# run's dropped frames and the worst stall.
# Prints the figures bench/run_all.sh reads as "key=value" lines (bench/common/figures.sh).
# Usage: bench/smooth/run.sh [build dir] [runs] [seconds]   (default: build, 3, 20)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
# shellcheck source=../common/figures.sh
source "$root/bench/common/figures.sh"
runs="${2:-3}"
seconds="${3:-20}"
# shellcheck source=../common/lib.sh
source "$root/bench/common/lib.sh"
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"

lid=5e1d0c0ffee0000000000001
cid=5e1d0c0ffee0000000000002
mid=5e1d0c0ffee00000000000c1
big=5e1d0c0ffee00000000000c2
size_big=200000000
media="$work/root/$lid/$cid"
mkdir -p "$media"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -map 0:v -map 1:a \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -b:v 2M -maxrate 2M -bufsize 2M \
  -c:a aac -ac 2 -b:a 96k "$work/src.mp4"
"$bin/vesk-pack" "$work/src.mp4" "$media/$mid.vesk" >/dev/null
size=$(stat -c %s "$media/$mid.vesk")
head -c $size_big /dev/urandom > "$media/$big.vesk"

echo '{}' > "$work/open.json"
sim_start "$work/open.json"

stop=$((seconds * 1000))
# Prints "dropped N stall MS [queue MS]" for one run.
figures() {
  awk '/^end painted/ {d=$7} /^pulse/ {s=$3} /^queue done-ms/ {q=$3} /^queue unfinished/ {q="unfinished"}
       END {printf "dropped %s stall %s%s\n", d, s, q == "" ? "" : " queue " q}'
}
: > "$work/alone"; : > "$work/loaded"
for _ in $(seq "$runs"); do
  "$bin/tarnel-play" --pulse --size 960x540 --stop $stop "$media/$mid.vesk" | figures >> "$work/alone"
  rm -rf "$work/course" "$work/queue"
  "$bin/tarnel-play" --pulse --size 960x540 --stop $stop --remote "$lid/$cid/$mid" --mask 1 --declared "$size" \
    --folder "$work/course" --queue "$lid/$cid/$big" --queue-size $size_big --queue-folder "$work/queue" |
    figures >> "$work/loaded"
  cmp -s "$work/queue/$big.vesk" "$media/$big.vesk" || echo "the queue's copy differs or is short"
  cmp -s "$work/course/$mid.vesk" "$media/$mid.vesk" || echo "the progressive copy differs or is short"
done
echo "== ${seconds} s of 1280x720 playback, $runs runs each"
echo "local file, nothing fetched:"; sed 's/^/  /' "$work/alone"
echo "from the network, with the queue fetching $size_big bytes:"; sed 's/^/  /' "$work/loaded"
# The worst and the median run's figure after the word `k`; nothing when a run lacks it.
worst() {
  awk -v k="$1" '{f = ""; for (i = 1; i < NF; i++) if ($i == k) f = $(i + 1)}
    f !~ /^[0-9.]+$/ {bad = 1} f + 0 > m {m = f + 0} END {if (!bad && NR) print m + 0}' "$2"
}
mid() {
  if [ -n "$(worst "$1" "$2")" ]; then
    awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}' "$2" | median
  fi
}
# Frames dropped as the median run (a frame or two at the start varies from run to run), stalls as
# the worst run.
alone_dropped=$(mid dropped "$work/alone") alone_stall=$(worst stall "$work/alone")
loaded_dropped=$(mid dropped "$work/loaded") loaded_stall=$(worst stall "$work/loaded")
echo "smooth alone_dropped ${alone_dropped:-?} alone_stall_ms ${alone_stall:-?}" \
  "loaded_dropped ${loaded_dropped:-?} loaded_stall_ms ${loaded_stall:-?}"
say_figure smooth.alone_dropped "$alone_dropped" 0
say_figure smooth.alone_stall_ms "$alone_stall"
say_figure smooth.loaded_dropped "$loaded_dropped" 0
say_figure smooth.loaded_stall_ms "$loaded_stall"
