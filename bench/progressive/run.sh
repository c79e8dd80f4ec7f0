#!/usr/bin/env bash
# Progressive media source figures, through the remote-party simulator on loopback:
#  - start latency: Decoder::Start to the first Paint when the delivery host serves at twice the
#    medium's bitrate, against the time that fetching the awaited cushion (pcache MiB) takes at
#    that rate (3 runs each for pcache 1 and 2, fresh file each time);
#  - throughput: the downloader alone fetching a 200 MB file, against curl fetching the same file
#    through the same simulator (5 runs each, taken in turns, median).
# Prints the figures bench/run_all.sh reads as "key=value" lines (bench/common/figures.sh).
# Usage: bench/progressive/run.sh [build dir]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin"
# shellcheck source=../common/figures.sh
source "$root/bench/common/figures.sh"
# shellcheck source=../common/lib.sh
source "$root/bench/common/lib.sh"
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"
command -v curl >/dev/null || apt-get install -y curl >/dev/null

lid=5e1d0c0ffee0000000000001
cid=5e1d0c0ffee0000000000002
mid=5e1d0c0ffee00000000000a1
media="$work/root/$lid/$cid"
mkdir -p "$media"

seconds=60
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=$seconds \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=$seconds -map 0:v -map 1:a \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 50 -b:v 2M -maxrate 2M -bufsize 2M \
  -c:a aac -ac 2 -b:a 96k "$work/src.mp4"
"$bin/vesk-pack" "$work/src.mp4" "$media/$mid.vesk" >/dev/null
size=$(stat -c %s "$media/$mid.vesk")
bitrate=$((size / seconds))
rate=$((bitrate * 2))
head -c 200000000 /dev/urandom > "$media/big.bin"

echo "medium: ${seconds} s, $size bytes, $bitrate bytes/s; delivery throttled to $rate bytes/s"
printf '{"rules": [{"host": "dl", "throttle": %d}]}\n' "$rate" > "$work/throttle.json"
sim_start "$work/throttle.json"
echo "== start latency (Decoder::Start to the first Paint), ms"
for pcache in 1 2; do
  runs=$(for i in 1 2 3; do
    rm -rf "$work/course"
    "$bin/tarnel-play" --remote "$lid/$cid/$mid" --mask 1 --declared "$size" --folder "$work/course" \
      --pcache "$pcache" --stop $((pcache * 4000 + 4000)) --size 960x540 | awk '/^first-paint/ {print $3}'
  done)
  first=$(echo "$runs" | median)
  fetch=$(echo "$pcache * 1048576 * 1000 / $rate" | bc -l)
  printf 'pcache %d: runs %s; median %d ms; fetching %d MiB at that rate %.0f ms; ratio %.3f\n' \
    "$pcache" "$(echo $runs)" "$first" "$pcache" "$fetch" "$(echo "$first / $fetch" | bc -l)"
  say_figure "pcache$pcache.median_ms" "$first" 0
  say_figure "pcache$pcache.fetch_ms" "$fetch" 0
done

echo "== throughput, 200000000 bytes over loopback (5 runs each, taken in turns, median ms)"
echo '{}' > "$work/open.json"
sim_start "$work/open.json"
url="http://dl0.$(awk -F= '/^cdn_domain/ {print $2}' "$work/edition.ini")/$lid/$cid/big.bin?bytes=0&r=0&f=3&v=32"
: > "$work/ours"; : > "$work/theirs"
for _ in 1 2 3 4 5; do
  rm -f "$work/out.bin" "$work/curl.bin"
  "$bin/bench-downloader" "$lid/$cid/big.bin" 200000000 "$work/out.bin" | awk '/^downloader/ {print $5}' >> "$work/ours"
  curl -s -x "http://127.0.0.1:$port" -o "$work/curl.bin" -w '%{time_total}\n' "$url" | awk '{print $1 * 1000}' >> "$work/theirs"
done
cmp -s "$work/out.bin" "$media/big.bin" && echo "downloader's copy is identical"
echo "downloader runs: $(tr '\n' ' ' < "$work/ours")"
echo "curl runs:       $(tr '\n' ' ' < "$work/theirs")"
ours=$(median < "$work/ours")
theirs=$(median < "$work/theirs")
printf 'downloader %.0f ms (%.1f MB/s); curl %.0f ms (%.1f MB/s); throughput ratio downloader/curl %.3f\n' \
  "$ours" "$(echo "200000 / $ours" | bc -l)" "$theirs" "$(echo "200000 / $theirs" | bc -l)" \
  "$(echo "$theirs / $ours" | bc -l)"
say_figure downloader.ours_ms "$ours" 0
say_figure downloader.curl_ms "$theirs" 0
