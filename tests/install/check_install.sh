#!/usr/bin/env bash
# The install and the Debian package, checked the way a desktop and a user meet them: the installed
# tree with its desktop entry, icon theme, AppStream description and MIME type, the program started
# from there (version, then headless with its window up), and the package built by CPack, accepted
# by lintian without errors, unpacked into a scratch root and started from there.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
id=org.tarnel.TarnelPlayer
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
p="$work/prefix"
for f in bin/TarnelPlayer bin/vesk-pack share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/mime/packages/$id.xml share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/256x256/apps/$id.png \
         share/man/man1/TarnelPlayer.1.gz share/doc/tarnelplayer/copyright; do
  [ -f "$p/$f" ] || fail "not installed: $f"
done
for tool in tarnel-play tarnel-remote tarnel-icons; do
  [ ! -e "$p/bin/$tool" ] || fail "developer tool installed: $tool"
done
file "$p/share/icons/hicolor/48x48/apps/$id.png" | grep -q "48 x 48" || fail "48 px icon"
desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop entry"
grep -q '^Exec=TarnelPlayer %f$' "$p/share/applications/$id.desktop" || fail "Exec takes no file"
appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" || fail "AppStream description"
update-mime-database "$p/share/mime" || fail "MIME type"
grep -q 'application/x-tarnel-license:\*\.license' "$p/share/mime/globs" || fail "license glob"

version="TarnelPlayer 5.3.2.32 (build 32)"
[ "$("$p/bin/TarnelPlayer" --version)" = "$version" ] || fail "installed --version"

# Started headless from the install: the test switch quits once the window is up.
start() {
  local program="$1" data="$2"
  env TARNEL_DATA_DIR="$data" TARNEL_TEST_DISMISS=1 QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    timeout 120 "$program" > "$data.out" 2>&1 || fail "$program exited with $?: $(cat "$data.out")"
  grep -q '^window: shown$' "$data.out" || fail "$program showed no window: $(cat "$data.out")"
}
start "$p/bin/TarnelPlayer" "$work/data1"

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" > "$work/cpack.log" || fail "cpack: $(cat "$work/cpack.log")"
deb="$(ls "$work"/pkg/tarnelplayer_*_amd64.deb)"
dpkg-deb -f "$deb" Depends | grep -q libqt5core5a || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
lintian "$deb" > "$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then fail "lintian: $(cat "$work/lintian.log")"; fi
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/TarnelPlayer" ] || fail "package holds no program"
[ -f "$work/root/usr/share/applications/$id.desktop" ] || fail "package holds no desktop entry"
[ "$("$work/root/usr/bin/TarnelPlayer" --version)" = "$version" ] || fail "packaged --version"
start "$work/root/usr/bin/TarnelPlayer" "$work/data2"
echo "install and package: ok ($(basename "$deb"), lintian: $(grep -c '^[EW]:' "$work/lintian.log" || true) errors or warnings)"
