#!/usr/bin/env bash
# Playback engine figures on a 60 s 1280x720 source made here:
#  - decode + filter throughput (tarnel-play --null-audio, painter path to 960x540) against ffmpeg
#    doing the same work on the same source;
#  - processor seconds and peak memory of one minute of real-time playback at 1.0x;
#  - start latency (Decoder::Start to the first Paint) and seek latency (request to the first
#    picture at the target), against FFmpeg's libraries doing the same in one process.
# Prints the figures bench/run_all.sh reads as "key=value" lines (bench/common/figures.sh).
# Usage: bench/playback/run.sh [build dir]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
# shellcheck source=../common/figures.sh
source "$root/bench/common/figures.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"

src="$work/same.mp4"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=60 -map 0:v -map 1:a \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -c:a aac -ac 2 -b:a 96k "$src"
"$bin/vesk-pack" "$src" "$work/same.vesk" >/dev/null

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
wall() { /usr/bin/time -f "%e" -o "$work/t" "$@" >/dev/null 2>&1; cat "$work/t"; }

# The engine decodes and scales with one thread more than the cores, four at most. ffmpeg gets the
# same threads, so that the row weighs the work each does rather than how many threads each takes;
# ffmpeg's own choice (every core and one more) is timed too, and printed.
threads=$(($(nproc) + 1))
[ "$threads" -le 4 ] || threads=4
same_work=(-vf scale=960:540:force_original_aspect_ratio=decrease,format=rgb32 -af atempo=1,volume=1 -f null -)
echo "== throughput (3 runs each in turns, median wall seconds; $threads video threads)"
for _ in 1 2 3; do
  wall "$bin/tarnel-play" --null-audio --size 960x540 "$work/same.vesk" >>"$work/ours"
  wall ffmpeg -nostdin -loglevel error -threads "$threads" -filter_threads "$threads" -i "$src" \
    "${same_work[@]}" >>"$work/theirs"
  wall ffmpeg -nostdin -loglevel error -i "$src" "${same_work[@]}" >>"$work/auto"
done
ours=$(median <"$work/ours")
theirs=$(median <"$work/theirs")
auto=$(median <"$work/auto")
echo "tarnel-play --null-audio: ${ours}s  ffmpeg: ${theirs}s  ratio: $(echo "$ours / $theirs" | bc -l | cut -c1-5)"
echo "ffmpeg with threads of its own choice: ${auto}s"
say_figure decode.ours_s "$ours" 2
say_figure decode.ffmpeg_s "$theirs" 2
say_figure decode.ffmpeg_own_threads_s "$auto" 2
"$bin/tarnel-play" --null-audio --size 960x540 "$work/same.vesk" | grep '^end'

echo "== one minute of real-time playback at 1.0x (painter path, 960x540)"
/usr/bin/time -f "user %U s, system %S s, wall %e s, peak RSS %M KiB" \
  "$bin/tarnel-play" --size 960x540 "$work/same.vesk" 2>&1 | grep -E '^(end|user)'
echo "== the same in the OpenGL path (YUV frames, no scaling)"
/usr/bin/time -f "user %U s, system %S s, wall %e s, peak RSS %M KiB" \
  "$bin/tarnel-play" --gpu "$work/same.vesk" 2>&1 | grep -E '^(end|user)'

# The runs' figures on one line, then their median as the figure KEY, in whole ms.
runs() {
  local key=$1 values
  values=$(cat)
  echo "$values" | tr '\n' ' '; echo
  say_figure "$key" "$(echo "$values" | grep -E '^[0-9.]+$' | median)" 0
}
# Beside each latency FFmpeg's own libraries doing the same in one process, with the same threads:
# open, decode and scale to the first picture; seek to the key frame before a second and decode
# and scale to the first picture after it (bench-ffmpeg-picture).
echo "== start latency, Decoder::Start to the first Paint (5 runs, ms; then FFmpeg's libraries alone)"
for _ in 1 2 3 4 5; do
  "$bin/tarnel-play" --stop 1500 --size 960x540 "$work/same.vesk" | awk '/^first-paint/ {print $3}'
done | runs start.median_ms
for _ in 1 2 3 4 5; do
  "$bin/bench-ffmpeg-picture" "$src" "$threads" | awk '/^first-picture/ {print $3}'
done | runs start.ffmpeg_ms
echo "== seek latency, request to the first picture at the target (5 runs, ms; then FFmpeg's libraries alone)"
for t in 40 12 55 25 5; do
  "$bin/tarnel-play" --seek 2500:$t --stop 4500 --size 960x540 "$work/same.vesk" | awk '/^seek-paint/ {print $7}'
done | runs seek.median_ms
for t in 40 12 55 25 5; do
  "$bin/bench-ffmpeg-picture" "$src" "$threads" "$t" | awk '/^seek-picture/ {print $3}'
done | runs seek.ffmpeg_ms

echo "== pacing on the PulseAudio null sink: 10 s of sound at 1.0x (ms of the reports of second 1, second 9 and the end)"
ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=10 \
  -c:a aac -ac 2 -b:a 96k "$work/tone.m4a"
"$bin/vesk-pack" "$work/tone.m4a" "$work/tone.vesk" >/dev/null
pace() {
  "$bin/tarnel-play" "$work/tone.vesk" |
    awk '/^playing 1 ms/ {a=$4} /^playing 9 ms/ {b=$4} /^ended/ {e=$3}
         END {printf "second 1 at %d, second 9 at %d (%.3f s per second of sound), end at %d\n", a, b, (b-a)/8000, e}'
}
echo "idle sink:"; for _ in 1 2 3; do pace; done
pacat --latency-msec=20 --raw /dev/zero & keep=$!
sleep 1
echo "sink kept running by a quiet low-latency stream:"; for _ in 1 2 3; do pace; done
kill "$keep"
