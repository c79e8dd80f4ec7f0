#!/usr/bin/python3
"""Start-up figures of the real program with a library of many courses, against a bare window of
the same toolkit started the same way: from the moment the launcher starts the process to the
first paint of the main window, read on the system's monotonic clock on both sides. Rounds take
the two in turns; the first round warms the caches and is left out.

usage: startup.py BIN_DIR WORK_DIR LICENSE [RUNS [KEY]]
Prints each run, then "startup ours_ms X bare_ms Y" with the medians, and the medians again as the
lines "KEY.ours_ms=X" and "KEY.bare_ms=Y" (KEY "startup" unless given) that bench/run_all.sh reads.
"""
import os
import sqlite3
import statistics
import subprocess
import sys
import time


def shown_ms(args, env):
    """Starts `args`, returns ms from the start to the "shown-at" line; the program quits by itself."""
    start = time.monotonic_ns()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    shown = None
    for line in proc.stdout:
        if line.startswith("shown-at ") and shown is None:
            shown = (int(line.split()[1]) - start) / 1e6
    if proc.wait(timeout=60) != 0 or shown is None:
        raise SystemExit("%s did not show its window (exit %s)" % (args[0], proc.returncode))
    return shown


def main(bin_dir, work, license_path, runs, key):
    data = os.path.join(work, "data")
    os.makedirs(data, exist_ok=True)
    env = dict(os.environ, TARNEL_DATA_DIR=data, TARNEL_TEST_DISMISS="1", TARNEL_TEST_SHOWN_AT="1",
               LC_ALL="C.UTF-8", QT_QPA_PLATFORM="xcb")
    env["DISPLAY"] = os.environ.get("TARNEL_TEST_DISPLAY", os.environ.get("DISPLAY", ":97"))
    # The program with the test hooks in: they report the first paint and quit once shown.
    player = os.path.join(bin_dir, "tarnel-player-hooked")
    bare = os.path.join(bin_dir, "bench-bare-window")
    # The first start asks for the language and imports the license; later starts only show.
    subprocess.run([player, "--import", license_path], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    db = sqlite3.connect(os.path.join(data, "kx5.db"))
    db.execute("REPLACE INTO configs (key, val) VALUES ('plang', ?)", (b"English",))
    db.commit()
    courses = db.execute("SELECT COUNT(*) FROM courses").fetchone()[0]
    db.close()
    print("library: %d courses" % courses)
    ours, theirs = [], []
    for n in range(runs + 1):
        a = shown_ms([player], env)
        b = shown_ms([bare], env)
        if n > 0:
            ours.append(a)
            theirs.append(b)
    print("program runs ms: " + " ".join("%.1f" % v for v in ours))
    print("bare window runs ms: " + " ".join("%.1f" % v for v in theirs))
    print("startup ours_ms %.1f bare_ms %.1f courses %d" % (statistics.median(ours), statistics.median(theirs),
                                                           courses))
    # What bench/run_all.sh reads (bench/common/figures.sh).
    print("%s.ours_ms=%.1f" % (key, statistics.median(ours)))
    print("%s.bare_ms=%.1f" % (key, statistics.median(theirs)))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5, 6):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) >= 5 else 9,
         sys.argv[5] if len(sys.argv) == 6 else "startup")
