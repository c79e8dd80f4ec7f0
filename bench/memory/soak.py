#!/usr/bin/env python3
"""Memory of the real program over a long session with a course of 2,000 items open and a 720p
video playing.

Makes the world (make_world.py), starts the remote-party simulator for the course refreshes and the
reports, imports the license, puts the video in the large course's folder (so it plays with no
fetch), and runs the program with TARNEL_TEST_DRIVE=soak for the given minutes (as
tarnel-player-hooked, the program with the test hooks in, since the installed one has no drive):
seeks every few seconds, the other course opened and the large one reopened every 30 to 60 s,
segments folded and unfolded. Meanwhile its resident memory (VmRSS in /proc/PID/status) is sampled
every few seconds; its high-water mark (VmHWM) is read at the end, before it is stopped.

Prints the peak, the resident memory after warm-up (median of minute 1 to 2), at the end (median of
the last minute), the growth per 10 minutes (least-squares slope over the samples after the first
minute), the counts of what the drive did, the line

  memory peak_mb X growth_mb_per_10min Y minutes Z seeks N switches M

and the two figures bench/run_all.sh reads: "memory.peak_mb=X" and "memory.growth_mb_per_10min=Y".

Exits 1 when the program died, played nothing, made no seek or no course switch, or its peak went
over --limit MB.

usage: soak.py BIN_DIR [--minutes M] [--seed S] [--interval S] [--limit MB] [--gpu] [--work DIR] [--keep]
"""
import argparse
import collections
import os
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WARM_UP = 60  # seconds: the first opening, the first picture, the caches filling
ACTIONS = ("open", "play", "seek", "unfold", "fold", "played", "leave", "switch", "resume")


def status_kb(pid, field):
    """A `kB` field of /proc/PID/status, or None once the process is gone."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


def make_world(bin_dir, out):
    lines = subprocess.run([sys.executable, os.path.join(HERE, "make_world.py"), bin_dir, out], check=True,
                           stdout=subprocess.PIPE, text=True).stdout.split("\n")
    found = dict((l.split(" ", 1)[0], l.split(" ", 1)[1]) for l in lines if " " in l)
    video_id, packed = found["video"].split(" ")
    return video_id, packed, bytes.fromhex(found["course"])


def start_simulator(bin_dir, world, work):
    sim = subprocess.Popen([os.path.join(bin_dir, "tarnel-remote"), "--port", "0", "--root",
                            os.path.join(world, "demo", "remote"), "--script",
                            os.path.join(world, "demo", "script.json"), "--certs", os.path.join(work, "certs"),
                            "--write-edition", os.path.join(work, "edition.ini"), "--log",
                            os.path.join(work, "remote.log")],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in sim.stdout:
        if line.startswith("ca "):
            # Nobody reads it from here on; it must not fill up and stall the simulator.
            threading.Thread(target=sim.stdout.read, daemon=True).start()
            return sim
    raise SystemExit("the simulator did not start")


def player_env(work):
    data = os.path.join(work, "data")
    os.makedirs(data, exist_ok=True)
    env = dict(os.environ, TARNEL_EDITION=os.path.join(work, "edition.ini"), TARNEL_DATA_DIR=data,
               TARNEL_TEST_DISMISS="1", LC_ALL="C.UTF-8")
    # Always the X display, as on a desktop: the offscreen platform a test environment may have set
    # draws and loads otherwise, and would not measure the same program.
    env["QT_QPA_PLATFORM"] = "xcb"
    env["DISPLAY"] = os.environ.get("TARNEL_TEST_DISPLAY", os.environ.get("DISPLAY", ":97"))
    return env, data


def import_world(binary, env, data, world, cid, video_id, packed, gpu):
    """Imports the license, settles the settings a first start would ask for (and the renderer),
    and puts the video into the large course's folder."""
    subprocess.run([binary, "--import", os.path.join(world, "world.license")], env=env, timeout=120,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    db = sqlite3.connect(os.path.join(data, "kx5.db"), timeout=10)
    db.executemany("REPLACE INTO configs (key, val) VALUES (?, ?)",
                   [("plang", b"English"), ("dlfrom", b"0"), ("dltill", b"24"), ("pcont", b"1"),
                    ("vgpu", b"1" if gpu else b"0")])
    db.commit()
    folder = db.execute("SELECT path FROM courses WHERE cid = ?", (cid,)).fetchone()[0]
    courses = db.execute("SELECT COUNT(*) FROM courses").fetchone()[0]
    db.close()
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(packed, os.path.join(folder, video_id + ".vesk"))
    return courses


class Drive:
    """The soak drive's lines, counted as they come."""

    def __init__(self, proc, log):
        self.start = time.monotonic()
        self.counts = collections.Counter()
        self.played = 0
        self.last = ""
        self.proc = proc
        self.log = log
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        with open(self.log, "w", encoding="utf-8") as out:
            for line in self.proc.stdout:
                # Timed like the samples, so a rise can be matched with what the drive did.
                out.write("%.1f\t%s" % (time.monotonic() - self.start, line))
                out.flush()
                words = line.split()
                if len(words) == 2 and words[0] in ACTIONS:
                    self.counts[words[0]] += 1
                    self.last = line.strip()
                    if words[0] == "played":
                        self.played += int(words[1])


def sample(pid, minutes, interval, out):
    """(seconds since the start, VmRSS kB) every `interval` seconds for `minutes`, each also written
    to `out` as it comes; the VmHWM read last; whether the process lived to the end."""
    samples = []
    start = time.monotonic()
    end = start + minutes * 60
    hwm = None
    while True:
        rss = status_kb(pid, "VmRSS")
        if rss is None:
            return samples, hwm, False
        hwm = status_kb(pid, "VmHWM") or hwm
        now = time.monotonic()
        samples.append((now - start, rss))
        out.write("%.1f\t%d\n" % samples[-1])
        out.flush()
        if now >= end:
            return samples, hwm, True
        time.sleep(min(interval, max(0.0, end - now)))


def slope_per_10min(points):
    """Least-squares slope of (seconds, MB), in MB per 10 minutes."""
    if len(points) < 2:
        return 0.0
    mt = statistics.fmean(t for t, _ in points)
    mv = statistics.fmean(v for _, v in points)
    den = sum((t - mt) ** 2 for t, _ in points)
    return sum((t - mt) * (v - mv) for t, v in points) / den * 600 if den else 0.0


def median_mb(samples, since, until):
    chosen = [kb / 1024 for t, kb in samples if since <= t < until]
    return statistics.median(chosen) if chosen else float("nan")


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def report(samples, hwm, alive, drive, minutes, limit, rc):
    length = samples[-1][0] if samples else 0
    # The kernel brings its high-water mark up to date only now and then, so a sample can top it.
    highest = max((kb for _, kb in samples), default=0)
    peak = max(hwm or 0, highest) / 1024
    after = [(t, kb / 1024) for t, kb in samples if t >= WARM_UP]
    growth = slope_per_10min(after)
    c = drive.counts
    print("samples: %d over %.1f min; resident memory (MB): peak %.1f (VmHWM %.1f, highest sample %.1f)" %
          (len(samples), length / 60, peak, (hwm or 0) / 1024, highest / 1024))
    print("after warm-up (median of minute 1-2): %.1f MB; at the end (median of the last minute): %.1f MB" %
          (median_mb(samples, WARM_UP, 2 * WARM_UP), median_mb(samples, length - 60, length + 1)))
    print("growth after warm-up: %+.2f MB per 10 min (least squares over %d samples)" % (growth, len(after)))
    print("drive: plays %d, seconds played %d, seeks %d, switches %d, course openings %d, unfolds %d, "
          "folds %d, resumes %d; last line: %s" %
          (c["play"], drive.played, c["seek"], c["switch"], c["open"], c["unfold"], c["fold"], c["resume"],
           drive.last or "-"))
    print("memory peak_mb %.1f growth_mb_per_10min %.2f minutes %.1f seeks %d switches %d" %
          (peak, growth, length / 60, c["seek"], c["switch"]))
    # What bench/run_all.sh reads (bench/common/figures.sh).
    print("memory.peak_mb=%.1f" % peak)
    print("memory.growth_mb_per_10min=%.2f" % growth)
    failures = []
    if not alive:
        failures.append("the program died (exit status %s)" % rc)
    if c["play"] == 0 or drive.played == 0:
        failures.append("nothing played")
    if c["seek"] == 0:
        failures.append("no seek was made")
    if c["switch"] == 0:
        failures.append("no course switch was made")
    if peak > limit:
        failures.append("peak %.1f MB is over %d MB" % (peak, limit))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("bin_dir")
    p.add_argument("--minutes", type=float, default=3)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--interval", type=float, default=5)
    p.add_argument("--limit", type=int, default=200, help="MB the peak may reach")
    p.add_argument("--gpu", action="store_true", help="the OpenGL renderer instead of the painter")
    p.add_argument("--work", help="keep everything here (made when missing)")
    p.add_argument("--keep", action="store_true", help="keep the temporary work folder")
    a = p.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="tarnel-memory-")
    os.makedirs(os.path.join(work, "certs"), exist_ok=True)
    world = os.path.join(work, "world")
    video_id, packed, cid = make_world(a.bin_dir, world)
    sim = start_simulator(a.bin_dir, world, work)
    player = None
    try:
        env, data = player_env(work)
        binary = os.path.join(a.bin_dir, "tarnel-player-hooked")
        courses = import_world(binary, env, data, world, cid, video_id, packed, a.gpu)
        print("library: %d courses; the large one's video %s.vesk (%d bytes) in its folder; %s renderer" %
              (courses, video_id, os.path.getsize(packed), "OpenGL" if a.gpu else "painter"), flush=True)
        # The dialog switch would end the program as soon as its window shows; it lingers instead.
        drive_env = dict(env, TARNEL_TEST_DRIVE="soak", TARNEL_TEST_SEED=str(a.seed),
                         TARNEL_TEST_LINGER_MS="1000000000")
        with open(os.path.join(work, "player.err"), "w") as err:
            player = subprocess.Popen([binary], env=drive_env, stdout=subprocess.PIPE, stderr=err, text=True)
        drive = Drive(player, os.path.join(work, "drive.log"))
        with open(os.path.join(work, "samples.tsv"), "w") as out:
            samples, hwm, alive = sample(player.pid, a.minutes, a.interval, out)
        rc = player.poll()
        stop(player)
        drive.reader.join(timeout=5)
        result = report(samples, hwm, alive, drive, a.minutes, a.limit, rc)
    finally:
        if player:
            stop(player)
        sim.send_signal(signal.SIGTERM)
        sim.wait()
    if a.work or a.keep or result:
        print("work folder: " + work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return result


if __name__ == "__main__":
    sys.exit(main())
