#!/usr/bin/env bash
# The install and the Debian package, checked the way a desktop and a user meet them: the installed
# tree with its desktop entry, icon theme, AppStream description and MIME type, the program started
# from there (version, then headless with its window up), and the package built by CPack, accepted
# by lintian without errors, unpacked into a scratch root and started from there. Neither ships the
# test hooks: the program names none of their variables and, started with all of them set on a
# library whose database fails, obeys none of them. The program with the hooks in, from the build,
# makes those libraries and shows that it would have obeyed.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build="$1"
hooked="$build/bin/tarnel-player-hooked"
work="$(mktemp -d)"
running=""
trap '[ -z "$running" ] || kill -9 "$running" 2>/dev/null; rm -rf "$work"' EXIT
id=org.tarnel.TarnelPlayer
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$hooked" ] || fail "no program with the test hooks in the build: $hooked"

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
p="$work/prefix"
for f in bin/TarnelPlayer bin/vesk-pack share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/mime/packages/$id.xml share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/256x256/apps/$id.png \
         share/man/man1/TarnelPlayer.1.gz share/doc/tarnelplayer/copyright; do
  [ -f "$p/$f" ] || fail "not installed: $f"
done
for tool in tarnel-play tarnel-remote tarnel-icons tarnel-player-hooked; do
  [ ! -e "$p/bin/$tool" ] || fail "developer tool installed: $tool"
done
file "$p/share/icons/hicolor/48x48/apps/$id.png" | grep -q "48 x 48" || fail "48 px icon"
desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop entry"
grep -q '^Exec=TarnelPlayer %f$' "$p/share/applications/$id.desktop" || fail "Exec takes no file"
appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" || fail "AppStream description"
"$(dirname "$0")/check_languages.py" "$p/share/applications/$id.desktop" "$p/share/metainfo/$id.metainfo.xml" ||
  fail "the desktop entry or the AppStream description lacks a language"
update-mime-database "$p/share/mime" || fail "MIME type"
grep -q 'application/x-tarnel-license:\*\.license' "$p/share/mime/globs" || fail "license glob"

version="TarnelPlayer 5.3.2.32 (build 32)"
[ "$("$p/bin/TarnelPlayer" --version)" = "$version" ] || fail "installed --version"

# The decoding libraries come with the playback engine's library, which the program loads from the
# place it names relative to itself once its window is up; the program itself links none of them.
engine_beside() {
  local rel
  rel="$(strings -a "$1" | grep 'libtarnel-engine\.so$')" || fail "$1 names no engine library"
  [ -f "$(dirname "$1")$rel" ] || fail "no engine library where $1 looks: $(dirname "$1")$rel"
  readelf -d "$(dirname "$1")$rel" | grep -q 'NEEDED.*libavcodec' || fail "the engine library links no decoder"
  ! readelf -d "$1" | grep -E 'NEEDED.*(libav|libsw)' || fail "$1 links the decoding libraries itself"
}
engine_beside "$p/bin/TarnelPlayer"

# The variables of the test hooks a program names, on one line; the hooked build names them all.
hooks_named() { { grep -a -o 'TARNEL_TEST_[A-Z_]*' "$1" || true; } | sort -u | tr '\n' ' '; }
named="$(hooks_named "$hooked")"
for v in DISMISS PRESS LINGER_MS LANGUAGE DRIVE SEED SHOWN_AT; do
  [[ " $named" == *" TARNEL_TEST_$v "* ]] || fail "the hooked build does not name TARNEL_TEST_$v: $named"
done
named="$(hooks_named "$p/bin/TarnelPlayer")"
[ -z "$named" ] || fail "the installed program names $named"

cat > "$work/entry.license" <<'LICENSE'
{"lid": "64b7f3a2c91e4d0012ab34cd", "info": {"name": "Entry"}, "user": {},
 "courses": [{"cid": "64b7f3a2c91e4d0012ab0001", "info": {"name": "A course"}}]}
LICENSE
hooked_env() { env TARNEL_DATA_DIR="$1" TARNEL_TEST_DISMISS=1 QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "${@:2}"; }
rows() {
  python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])' \
    "$1/kx5.db" "$2"
}

# A library of one course whose course list fails at start (its license table renamed away), made
# by the hooked program's first start, which chooses the language and imports the license.
broken_library() {
  local data="$1"
  hooked_env "$data" timeout 120 "$hooked" "$work/entry.license" > "$data.prep" 2>&1 ||
    fail "the hooked program exited with $?: $(cat "$data.prep")"
  grep -q '^window: shown$' "$data.prep" || fail "the hooked program showed no window: $(cat "$data.prep")"
  [ "$(rows "$data" 'SELECT COUNT(*) FROM courses')" = 1 ] || fail "no course imported: $(cat "$data.prep")"
  python3 -c 'import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); db.execute("ALTER TABLE licenses RENAME TO licenses_gone"); db.commit()' \
    "$data/kx5.db"
}

# A second start on the library $1 that hands over to the instance running there, which answers from
# its event loop: its window has been built and shown by then.
handed_over() {
  local said
  said="$(hooked_env "$1" timeout 60 "$hooked" 2>&1 >/dev/null)" || return 1
  grep -q '^handed over to the running instance$' <<< "$said"
}
answered() {
  local data="$1"
  for _ in $(seq 60); do
    if [ -e "$data/instance.lock" ] && handed_over "$data"; then
      return 0
    fi
    sleep 1
  done
  return 1
}

# The hooked program on such a library obeys the switch: it offers the reset, whose button the
# switch would press when named, and ends by itself.
broken_library "$work/control"
hooked_env "$work/control" timeout 120 "$hooked" > "$work/control.out" 2>&1 ||
  fail "the hooked program exited with $?: $(cat "$work/control.out")"
grep -q '^buttons: Reset the Program$' "$work/control.out" || fail "no reset offered: $(cat "$work/control.out")"

# Started headless from where it landed, with every variable of the hooks set and the reset's button
# named: it comes up and answers a second start, twice, prints nothing, runs on until it is killed,
# and the library stays whole.
start() {
  local program="$1" data="$2"
  broken_library "$data"
  env TARNEL_DATA_DIR="$data" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TARNEL_TEST_DISMISS=1 \
    TARNEL_TEST_PRESS="Reset the Program" TARNEL_TEST_LANGUAGE=Farsi TARNEL_TEST_DRIVE=1 \
    TARNEL_TEST_SEED=1 TARNEL_TEST_SHOWN_AT=1 TARNEL_TEST_LINGER_MS=0 "$program" > "$data.out" 2> "$data.err" &
  running=$!
  answered "$data" || fail "$program never answered a second start: $(cat "$data.out" "$data.err")"
  handed_over "$data" || fail "$program stopped answering: $(cat "$data.out" "$data.err")"
  kill -0 "$running" 2>/dev/null || fail "$program ended by itself: $(cat "$data.out" "$data.err")"
  kill -9 "$running"
  wait "$running" 2>/dev/null || true
  running=""
  [ ! -s "$data.out" ] || fail "$program obeyed the test hooks: $(cat "$data.out")"
  [ "$(rows "$data" 'SELECT COUNT(*) FROM licenses_gone')" = 1 ] || fail "$program reset the library"
  [ "$(rows "$data" 'SELECT COUNT(*) FROM courses')" = 1 ] || fail "$program emptied the library"
}
start "$p/bin/TarnelPlayer" "$work/data1"

# Opening a license from the file manager, as a desktop does: gio finds the handler of the file's
# type in the prefix's MIME database and desktop entries and starts the installed program with the
# file, which imports it; with that program running, a second license opened the same way is handed
# over and the running one imports it. On a session bus and XDG folders of the check's own.
license_file() {
  cat > "$work/$1.license" <<LICENSE
{"lid": "64b7f3a2c91e4d0012ab34$2", "info": {"name": "$1"}, "user": {},
 "courses": [{"cid": "64b7f3a2c91e4d0012ab00$2", "info": {"name": "$1"}}]}
LICENSE
}
desktop_env() {
  env XDG_DATA_DIRS="$p/share:/usr/share" XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config" \
    XDG_CONFIG_DIRS="$work/xdg/etc" PATH="$p/bin:$PATH" TARNEL_DATA_DIR="$work/opened" \
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$@"
}
courses_become() {
  for _ in $(seq 120); do
    [ "$(rows "$work/opened" 'SELECT COUNT(*) FROM courses')" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}
opened_by_gio() {
  local first
  # Whatever gio started goes with the check, whichever way it ends.
  trap 'pkill -9 -f "TarnelPlayer $work/Opened" 2>/dev/null' EXIT
  update-desktop-database "$p/share/applications"
  desktop_env gio mime application/x-tarnel-license | grep -q "$id.desktop" ||
    fail "gio knows no handler of licenses: $(desktop_env gio mime application/x-tarnel-license 2>&1)"
  # The library exists and has its language: the hooked program's first start made it.
  hooked_env "$work/opened" timeout 120 "$hooked" "$work/entry.license" > "$work/opened.prep" 2>&1 ||
    fail "the hooked program exited with $?: $(cat "$work/opened.prep")"
  license_file "Opened first" 02
  license_file "Opened second" 03
  desktop_env gio open "$work/Opened first.license" || fail "gio open failed"
  courses_become 2 || fail "the program gio started did not import the license"
  first="$(pgrep -f "TarnelPlayer $work/Opened first.license" | head -1)" ||
    fail "the program gio started is not running"
  desktop_env gio open "$work/Opened second.license" || fail "gio open failed with a player running"
  courses_become 3 || fail "the running program did not import the license handed over"
  for _ in $(seq 60); do
    pgrep -f "TarnelPlayer $work/Opened second.license" > /dev/null || break
    sleep 0.5
  done
  ! pgrep -f "TarnelPlayer $work/Opened second.license" > /dev/null || fail "the second start did not end"
  kill -0 "$first" 2>/dev/null || fail "the running program ended"
}
export -f opened_by_gio desktop_env courses_become license_file hooked_env rows fail
export work p id hooked
dbus-run-session -- bash -c opened_by_gio || fail "opening a license from the desktop"

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" > "$work/cpack.log" || fail "cpack: $(cat "$work/cpack.log")"
deb="$(ls "$work"/pkg/tarnelplayer_*_amd64.deb)"
dpkg-deb -f "$deb" Depends | grep -q libqt5core5a || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
lintian "$deb" > "$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then fail "lintian: $(cat "$work/lintian.log")"; fi
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/TarnelPlayer" ] || fail "package holds no program"
[ ! -e "$work/root/usr/bin/tarnel-player-hooked" ] || fail "package holds the hooked program"
[ -f "$work/root/usr/share/applications/$id.desktop" ] || fail "package holds no desktop entry"
[ "$("$work/root/usr/bin/TarnelPlayer" --version)" = "$version" ] || fail "packaged --version"
engine_beside "$work/root/usr/bin/TarnelPlayer"
dpkg-deb -f "$deb" Depends | grep -q libavcodec || fail "no decoder among the dependencies: $(dpkg-deb -f "$deb" Depends)"
named="$(hooks_named "$work/root/usr/bin/TarnelPlayer")"
[ -z "$named" ] || fail "the packaged program names $named"
start "$work/root/usr/bin/TarnelPlayer" "$work/data2"
echo "install and package: ok ($(basename "$deb"), lintian: $(grep -c '^[EW]:' "$work/lintian.log" || true) errors or warnings)"
