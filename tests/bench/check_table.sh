#!/usr/bin/env bash
# bench/run_all.sh's table, made from the kept logs of a run (logs/): with every figure it is full
# and passes whatever the benchmarks' own lines say; without any one figure it needs, or with that
# figure no plain number, it names the key in the row and after the table, and fails.
# Usage: check_table.sh SOURCE_DIR
set -uo pipefail
root=$1
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# table DIR [SOAK]: the table of the logs in DIR into $work/out, its exit status into $rc.
table() {
  bash "$root/bench/run_all.sh" --table "$1" "${2:-3}" > "$work/out" 2>&1
  rc=$?
}
fresh() {
  rm -rf "$work/logs"
  cp -r "$here/logs" "$work/logs"
}

expected='| decode and filters, 60 s 720p | 12.30 s | 11.00 s (ffmpeg, same threads) | 1.12 | ratio <= 1.0 | NO |
| first picture of a local file | 45 ms | 40 ms (FFmpeg libraries alone) | 1.12 | ratio <= 1.5 | yes |
| seek to the first new picture | 38 ms | 15 ms (FFmpeg libraries alone) | 2.53 | ratio <= 2.0 | NO |
| progressive start, 1 MiB cushion | 2210 ms | 1982 ms (physical limit) | 1.12 | ratio <= 1.2 | yes |
| progressive downloader, 200 MB | 1650 ms | 1500 ms (curl) | 1.10 | ratio <= 1.25 | yes |
| download queue, 200 MB | 2100 ms | 1500 ms (curl) | 1.40 | ratio <= 1.25 | NO |
| GUI stall while the queue fetches | 12.4 ms |  | - | <= 50 ms | yes |
| GUI stall, playing while both fetch | 31.5 ms | 18.2 ms (playing alone) | 1.73 | <= 50 ms | yes |
| frames dropped, playing while both fetch | 2 frames | 1 frames (playing alone) | 2.00 | <= 1 frames | NO |
| course tree of 2,000 items opened | 180.25 ms |  | - | <= 250 ms | yes |
| course tree reopened | 95.50 ms |  | - | <= 150 ms | yes |
| course tree search after the delay | 14.75 ms |  | - | <= 20 ms | yes |
| course tree of 20,000 items opened | 1850.00 ms | 180.25 ms (2,000 items) | 10.26 | ratio <= 1.5 | NO |
| course tree of 20,000 reopened | 960.00 ms | 95.50 ms (2,000 items) | 10.05 | ratio <= 1.5 | NO |
| course tree of 20,000 searched | 150.00 ms | 14.75 ms (2,000 items) | 10.17 | ratio <= 1.5 | NO |
| course tree of 20,000 whole (after the paint) | 1900.00 ms | 181.00 ms (2,000 items) | 10.50 | ratio <= 12 | yes |
| start to window shown, 200 courses | 240.5 ms | 150.2 ms (bare window) | 1.60 | ratio <= 1.5 | NO |
| start to window shown, 2,000 courses | 250.0 ms | 151.0 ms (bare window) | 1.66 | ratio <= 1.5 | NO |
| course list of 200 shown | 61.30 ms |  | - | <= 100 ms | yes |
| course list of 2,000 shown | 14.50 ms | 61.30 ms (200 courses) | 0.24 | ratio <= 1.5 | yes |
| course list of 200 whole (after the paint) | 58.00 ms |  | - | <= 100 ms | yes |
| course list of 2,000 whole (after the paint) | 590.00 ms | 58.00 ms (200 courses) | 10.17 | ratio <= 12 | yes |
| course list search after the delay | 8.90 ms |  | - | <= 20 ms | yes |
| course list of 2,000 searched | 70.00 ms | 8.90 ms (200 courses) | 7.87 | ratio <= 1.5 | NO |
| engine library loaded (after the paint) | 95.0 ms |  | - | <= 300 ms | yes |
| first playback waits for the engine | 1.2 ms |  | - | <= 5 ms | yes |
| peak memory, 2,000 items open, 720p playing | 172.4 MB |  | - | <= 200 MB | yes |'
growth_short='| memory growth per 10 min (3 min soak) | 1.20 MB | | - | <= 5 MB | judged from 10 minutes on |'
growth_long='| memory growth per 10 min (30 min soak) | 1.20 MB |  | - | <= 5 MB | yes |'
rows() { grep -E '^\| ' "$work/out" | grep -v '^| measure |'; }

# Every figure there: the whole table, exit 0.
fresh
table "$work/logs"
[ "$rc" -eq 0 ] || fail "exit $rc with every figure there"
[ "$(rows)" = "$expected"$'\n'"$growth_short" ] || fail "the table with every figure differs: $(rows | diff - <(echo "$expected"$'\n'"$growth_short"))"
grep -q missing "$work/out" && fail "a figure is called missing with every figure there"
table "$work/logs" 30
[ "$rc" -eq 0 ] || fail "exit $rc with every figure there, 30 min soak"
[ "$(rows)" = "$expected"$'\n'"$growth_long" ] || fail "the table of a 30 min soak differs: $(rows | diff - <(echo "$expected"$'\n'"$growth_long"))"

# Only the figures count: with the benchmarks' own lines gone or reworded the table is the same.
for f in "$work"/logs/*.log; do
  grep -E '^[a-z0-9_.]+=' "$f" > "$f.keys" && mv "$f.keys" "$f"
done
table "$work/logs"
if [ "$rc" -ne 0 ] || [ "$(rows)" != "$expected"$'\n'"$growth_short" ]; then
  fail "the table changed (exit $rc) when only the figure lines were left: $(cat "$work/out")"
fi

# A figure the table does not use may go.
fresh
sed -i '/^pcache2\.median_ms=/d' "$work/logs/progressive.log"
table "$work/logs"
[ "$rc" -eq 0 ] || fail "exit $rc without a figure the table does not use"

# Each figure the table needs, missing, then no plain number: named in its row and after the
# table, and the exit is non-zero.
garbles=("" "nan" "12.3 ms" "1e3" "--5" "4,5")
n=0
while read -r log key; do
  for how in missing garbled; do
    fresh
    if [ "$how" = missing ]; then
      sed -i "/^${key//./\\.}=/d" "$work/logs/$log.log"
    else
      sed -i "s/^\(${key//./\\.}\)=.*/\1=${garbles[n % ${#garbles[@]}]}/" "$work/logs/$log.log"
      n=$((n + 1))
    fi
    table "$work/logs"
    named="$key ($log.log)"
    [ "$rc" -ne 0 ] || fail "$key $how: exit 0"
    rows | grep -F -- "missing: " | grep -qF -- "$named" || fail "$key $how: no row names it"
    sed -n '/^missing figures/,$p' "$work/out" | grep -qxF -- "  $named" || fail "$key $how: not listed after the table"
    [ "$(rows | wc -l)" -eq 28 ] || fail "$key $how: the table lost rows"
    [ "$(rows | grep -c 'missing: ')" -le 2 ] || fail "$key $how: other rows called missing too"
  done
done <<'EOF'
playback decode.ours_s
playback decode.ffmpeg_s
playback start.median_ms
playback start.ffmpeg_ms
playback seek.median_ms
playback seek.ffmpeg_ms
progressive pcache1.median_ms
progressive pcache1.fetch_ms
progressive downloader.ours_ms
progressive downloader.curl_ms
downloads queue.ours_ms
downloads queue.curl_ms
downloads queue.stall_ms
smooth smooth.loaded_stall_ms
smooth smooth.alone_stall_ms
smooth smooth.loaded_dropped
smooth smooth.alone_dropped
tree tree.build_shown.median_ms
tree tree.rebuild_shown.median_ms
tree tree.filter_shown.median_ms
tree tree20000.build_shown.median_ms
tree tree20000.rebuild_shown.median_ms
tree tree20000.filter_shown.median_ms
tree tree.build_whole.median_ms
tree tree20000.build_whole.median_ms
startup startup.ours_ms
startup startup.bare_ms
startup startup2000.ours_ms
startup startup2000.bare_ms
startup courses.list_shown.median_ms
startup courses.list_whole.median_ms
startup courses2000.list_shown.median_ms
startup courses2000.list_whole.median_ms
startup courses.filter_shown.median_ms
startup courses2000.filter_shown.median_ms
startup engine.load_ms
startup engine.make_ms
memory memory.peak_mb
memory memory.growth_mb_per_10min
EOF

# A benchmark that left no log at all: each of its figures is named.
fresh
rm "$work/logs/memory.log"
table "$work/logs"
[ "$rc" -ne 0 ] || fail "exit 0 without the memory log"
for key in memory.peak_mb memory.growth_mb_per_10min; do
  grep -qxF -- "  $key (memory.log)" "$work/out" || fail "$key not listed without the memory log"
done

# Not a folder of logs: a usage error, not an empty table that passes.
table "$work/nowhere"
[ "$rc" -ne 0 ] || fail "exit 0 for a folder that does not exist"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "table checks passed"
