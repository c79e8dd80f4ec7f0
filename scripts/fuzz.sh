#!/usr/bin/env bash
# Fuzzes one target with libFuzzer (ASan + UBSan, the product code it reaches instrumented too),
# one process, for a bounded time or number of runs.
#
#   scripts/fuzz.sh [target] [libFuzzer arguments...]   fuzz (target defaults to vesk)
#   scripts/fuzz.sh merge [target]                      minimise the kept corpus with what was found
#   scripts/fuzz.sh seeds                               remake the media seeds of vesk and pipeline
#
# Targets: vesk (the container reader), license (the license file import into a real database),
# course (a course refresh answer built into the content tree), refresh (the same answer stored
# into the library), pipeline (whole media files through the decoder into the null output).
# FUZZ_SECONDS bounds the time (default 60), FUZZ_RUNS the number of executions (default: none);
# FUZZ_INPUT_SECONDS the time one input of course, refresh or license may take (default 2).
# The targets are built into build-fuzz (TARNEL_FUZZ_DIR) with clang. Each run reads the kept
# corpus (tests/fuzz/corpus/<target>) and writes what it finds to build-fuzz/corpus/<target>;
# crashing inputs go to build-fuzz/artifacts/<target>. The media seeds are made by vesk-pack of
# the normal build (TARNEL_BUILD_DIR, default build/) from ffmpeg's test sources.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_dir="${TARNEL_FUZZ_DIR:-$root/build-fuzz}"
build_dir="${TARNEL_BUILD_DIR:-$root/build}"
seconds="${FUZZ_SECONDS:-60}"
runs="${FUZZ_RUNS:--1}"
kept_root="$root/tests/fuzz/corpus"

mode=fuzz
case "${1:-}" in
  merge | seeds) mode="$1"; shift ;;
esac
target="${1:-vesk}"
case "$target" in
  vesk | license | course | refresh | pipeline) [ $# -gt 0 ] && shift ;;
  -*) target=vesk ;;
  *) echo "unknown target: $target (vesk, license, course, refresh, pipeline)" >&2; exit 2 ;;
esac
binary=fuzz_$target
[ "$target" = vesk ] && binary=fuzz_vesk_reader

# The media seeds: tiny lavfi clips, packed by our own tool.
make_seeds() {
  local out="$1"
  if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build_dir" --target vesk-pack
  local src
  src="$(mktemp -d)"
  ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
  # Small on purpose: the fuzzer mutates whole files.
  "${ff[@]}" -f lavfi -i testsrc2=size=64x48:rate=10:duration=1 -f lavfi -i sine=sample_rate=8000:duration=1 \
    -c:v libx264 -pix_fmt yuv420p -g 5 -c:a aac -b:a 16k "$src/av.mp4"
  "${ff[@]}" -f lavfi -i sine=sample_rate=8000:duration=1 -c:a aac -b:a 16k "$src/a.m4a"
  "${ff[@]}" -f lavfi -i testsrc2=size=64x48:rate=5:duration=2 -f lavfi -i sine=sample_rate=8000:duration=2 \
    -c:v libx264 -pix_fmt yuv420p -bf 0 -g 3 -c:a aac -b:a 16k "$src/av2.mp4"
  mkdir -p "$out"
  for f in av.mp4 a.m4a av2.mp4; do
    "$build_dir/bin/vesk-pack" "$src/$f" "$out/${f%.*}.vesk" >/dev/null
  done
  rm -rf "$src"
}

if [ "$mode" = seeds ]; then
  make_seeds "$kept_root/vesk"
  make_seeds "$kept_root/pipeline"
  exit 0
fi

cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNEL_BUILD_FUZZ=ON >/dev/null
cmake --build "$fuzz_dir" --target "$binary" -- -j"${FUZZ_BUILD_JOBS:-2}"

kept="$kept_root/$target"
corpus="$fuzz_dir/corpus/$target"
artifacts="$fuzz_dir/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
export QT_QPA_PLATFORM=offscreen
# The product's leak suppressions and the fuzz targets' own.
supp="$fuzz_dir/lsan.supp"
cat "$root/scripts/lsan.supp" "$root/tests/fuzz/lsan.supp" >"$supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$supp print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
# Leaks in the targets that read JSON are looked for in a pass of their own over the corpus after
# the search: Qt's parser leaks on repeated keys, and telling that apart from ours needs whole
# stacks, which would make the search several times slower.
leaks_apart=0
case "$target" in license | course | refresh) leaks_apart=1 ;; esac
if [ $leaks_apart = 1 ]; then
  search_asan="detect_leaks=0"
else
  search_asan="detect_leaks=1"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-$search_asan}"

# A run of the pipeline target plays a file for up to a few seconds; anything slower hangs. The
# targets that lay out outside rich text, decode pictures and read answers take milliseconds an
# input: one that runs past 2 s or swells the process is a finding, as a crash is (libFuzzer
# keeps it in the artifacts as timeout-* or oom-*). A single allocation past 512 MiB is one too.
extra=()
case "$target" in
  pipeline) extra+=(-timeout=30 -max_len=65536) ;;
  course | refresh | license) extra+=(-timeout="${FUZZ_INPUT_SECONDS:-2}" -rss_limit_mb=2048 -malloc_limit_mb=512) ;;
esac

if [ "$mode" = merge ]; then
  # Keeps the smallest set of files that covers what the kept corpus and the found ones cover.
  # Files with names of their own (seeds, inputs that once failed) always stay; libFuzzer's finds
  # are named by their hash and stay only when they add coverage.
  fresh="$(mktemp -d)"
  trap 'rm -rf "$fresh"' EXIT
  find "$kept" -maxdepth 1 -type f ! -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$fresh"/ \;
  "$fuzz_dir/bin/$binary" -merge=1 "${extra[@]}" "$fresh" "$kept" "$corpus"
  find "$kept" -maxdepth 1 -type f -regex '.*/[0-9a-f]\{40\}' -delete
  cp -n "$fresh"/* "$kept"/
  echo "kept corpus: $(find "$kept" -type f | wc -l) files, $(du -sh "$kept" | cut -f1)"
  exit 0
fi

cd "$artifacts"
status=0
"$fuzz_dir/bin/$binary" -max_total_time="$seconds" -runs="$runs" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "${extra[@]}" "$@" "$corpus" "$kept" || status=$?
if [ $status = 0 ] && [ $leaks_apart = 1 ]; then
  echo "leak pass over $(find "$corpus" "$kept" -type f | wc -l) inputs"
  ASAN_OPTIONS="detect_leaks=1 fast_unwind_on_malloc=0" "$fuzz_dir/bin/$binary" -runs=0 \
    -artifact_prefix="$artifacts/" "$corpus" "$kept" || status=$?
fi
exit $status
