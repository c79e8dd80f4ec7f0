#!/usr/bin/env bash
# Fuzzes the container reader with libFuzzer (ASan + UBSan) for a bounded time.
# Builds the fuzz target into build-fuzz with clang, makes a seed corpus with vesk-pack from the
# normal build (TARNEL_BUILD_DIR, default build/) and ffmpeg test sources, then runs it.
# FUZZ_SECONDS sets the run time (default 60); extra arguments go to the fuzzer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fuzz_dir="${TARNEL_FUZZ_DIR:-$root/build-fuzz}"
build_dir="${TARNEL_BUILD_DIR:-$root/build}"
seconds="${FUZZ_SECONDS:-60}"

cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNEL_BUILD_FUZZ=ON >/dev/null
cmake --build "$fuzz_dir" --target fuzz_vesk_reader

corpus="$fuzz_dir/corpus/vesk"
artifacts="$fuzz_dir/artifacts/vesk"
mkdir -p "$corpus" "$artifacts"
# The corpus grows across runs; seeds are made only when it is empty.
if [ -z "$(ls -A "$corpus")" ]; then
  if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build_dir" --target vesk-pack
  src="$(mktemp -d)"
  trap 'rm -rf "$src"' EXIT
  ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
  # Small on purpose: the fuzzer mutates whole files.
  "${ff[@]}" -f lavfi -i testsrc2=size=64x48:rate=10:duration=1 -f lavfi -i sine=sample_rate=8000:duration=1 \
    -c:v libx264 -pix_fmt yuv420p -g 5 -c:a aac -b:a 16k "$src/av.mp4"
  "${ff[@]}" -f lavfi -i sine=sample_rate=8000:duration=1 -c:a aac -b:a 16k "$src/a.m4a"
  "${ff[@]}" -f lavfi -i testsrc2=size=64x48:rate=5:duration=2 -f lavfi -i sine=sample_rate=8000:duration=2 \
    -c:v libx264 -pix_fmt yuv420p -bf 0 -g 3 -c:a aac -b:a 16k "$src/av2.mp4"
  for f in av a av2; do
    in="$src/$f.mp4"; [ -f "$in" ] || in="$src/$f.m4a"
    "$build_dir/bin/vesk-pack" "$in" "$corpus/$f.vesk" >/dev/null
  done
fi

cd "$artifacts"
exec "$fuzz_dir/bin/fuzz_vesk_reader" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$corpus"
