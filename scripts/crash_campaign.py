#!/usr/bin/env python3
"""Kills the real player with SIGKILL at random moments and checks that nothing is lost.

The player (the program with the test hooks in, tarnel-player-hooked) runs the demo course against
the remote-party simulator, driven by TARNEL_TEST_DRIVE:
it opens the course (a refresh), queues the other media for download, and plays the first video
progressively while it reports. Each run is killed after a random time. Afterwards:

  - PRAGMA integrity_check says ok;
  - the resume position is within 15 s of the last position the player printed;
  - the download queue's rows are whole (identifiers, sizes, names), only files that are complete
    and byte-identical to the source ever leave it;
  - the next start is clean (no dialog, playback resumes).

Before each run a queued medium may be deleted and the video cut short, so that kills keep finding
files half fetched.

A last run is left to finish; then every watched-span report kept at a kill must have reached the
simulator (none lost), every queued download and the played video are byte-identical to the
source, and nothing is left queued. Last, a copy of the program without its playback engine's
library beside it starts on the same library: its window comes up, the course opens, and playing
shows the engine's failure instead of playing, crashing or hanging. Prints each figure; exits 1
when any check failed.

Usage: crash_campaign.py BIN_DIR [--runs N] [--seed S] [--work DIR] [--shortest S] [--longest S]
"""
import argparse
import base64
import collections
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEPT_REPORT = 2  # the metas key of the watch report kept while playing
WATCHED_SPANS = 110
SLACK = 15  # seconds a kill may cost the resume position
# Bytes per second of every delivery answer: against the demo course's media (about 4 MB each),
# slow enough that kills find files half fetched, fast enough that the last run's queue empties.
RATE = 1024 * 1024
ENGINE_MISSING = 19  # the failure code of a playback engine that could not be loaded


def connect(data):
    db = sqlite3.connect(os.path.join(data, "kx5.db"), timeout=10)
    db.row_factory = sqlite3.Row
    return db


class Player:
    """One run of the real program; collects what it prints."""

    def __init__(self, binary, env, args=()):
        self.positions = []
        self.stops = 0
        self.dialogs = []
        self.failures = []
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.strip()
            if line.startswith("position "):
                self.positions.append((time.monotonic(), int(line.split()[1])))
            elif line.startswith("stopped "):
                self.stops += int(line.split()[1])
            elif line.startswith("dialog:"):
                self.dialogs.append(line)
            elif line.startswith("failure "):
                self.failures.append(int(line.split()[1]))

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        self.reader.join(timeout=5)

    def wait(self, seconds):
        try:
            self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.kill()
        self.reader.join(timeout=5)


def received_reports(log):
    """How many watch reports the simulator received."""
    count = 0
    if not os.path.exists(log):
        return count
    with open(log, encoding="utf-8") as f:
        for line in f:
            if json.loads(line).get("kind") == WATCHED_SPANS:
                count += 1
    return count


def unsettle(rng, course, remote_course):
    """Gives each run something to fetch: a queued medium is deleted now and then (the driver
    queues it again), and the video is cut short now and then (playback fetches the rest)."""
    names = sorted(n for n in os.listdir(remote_course) if n.endswith(".vesk") and not n[:-5].endswith("L"))
    present = [n for n in names if os.path.exists(os.path.join(course, n))]
    if not present:
        return
    if rng.random() < 0.5:
        others = [n for n in present if n != names[0]]
        if others:
            os.remove(os.path.join(course, rng.choice(others)))
    if rng.random() < 0.3 and names[0] in present:
        video = os.path.join(course, names[0])
        with open(video, "r+b") as f:
            f.truncate(rng.randrange(os.path.getsize(video) + 1))


def continued_fetches(log):
    """Delivery requests, and those of them that continued a partial file."""
    total = continued = 0
    with open(log, encoding="utf-8") as f:
        for line in f:
            r = json.loads(line)
            if r.get("role") == "dl" and r.get("method") == "GET":
                total += 1
                if "bytes=" in r.get("query", "") and not re.search(r"(^|&)bytes=0(&|$)", r["query"]):
                    continued += 1
    return total, continued


def start_simulator(bin_dir, demo, work):
    log = os.path.join(work, "remote.log")
    # Slow enough that kills find files half fetched, fast enough that the video plays.
    script = os.path.join(work, "script.json")
    with open(script, "w", encoding="utf-8") as f:
        json.dump({"update": "32-32", "rules": [{"host": "dl", "throttle": RATE, "burst": 256 * 1024}]}, f)
    sim = subprocess.Popen([os.path.join(bin_dir, "tarnel-remote"), "--port", "0", "--root",
                            os.path.join(demo, "remote"), "--script", script,
                            "--certs", os.path.join(work, "certs"), "--write-edition",
                            os.path.join(work, "edition.ini"), "--log", log],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in sim.stdout:
        if line.startswith("ca "):
            return sim, log
    raise SystemExit("the simulator did not start")


def without_engine(binary, env, work):
    """Runs a copy of the program that finds no engine library; returns what went wrong, or None."""
    alone = os.path.join(work, "alone", "bin")
    os.makedirs(alone, exist_ok=True)
    copy = os.path.join(alone, os.path.basename(binary))
    shutil.copy2(binary, copy)
    player = Player(copy, env)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not player.failures and player.proc.poll() is None:
        time.sleep(0.2)
    alive = player.proc.poll() is None
    player.kill()
    if not alive:
        return "the program ended (status %s)" % player.proc.returncode
    if player.failures != [ENGINE_MISSING]:
        return "failures shown: %s, expected [%d]" % (player.failures, ENGINE_MISSING)
    if player.positions:
        return "it played without an engine"
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("bin_dir")
    p.add_argument("--runs", type=int, default=200)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--work")
    p.add_argument("--shortest", type=float, default=0.5, help="earliest kill, seconds after start")
    p.add_argument("--longest", type=float, default=30.0, help="latest kill, seconds after start")
    a = p.parse_args()
    rng = random.Random(a.seed)
    work = a.work or tempfile.mkdtemp(prefix="tarnel-crash-")
    os.makedirs(os.path.join(work, "certs"), exist_ok=True)
    demo = os.path.join(work, "demo")
    if not os.path.exists(os.path.join(demo, "ready")):
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "demo", "make_demo.py"), a.bin_dir, demo],
                       check=True, stdout=subprocess.DEVNULL)
    sim, log = start_simulator(a.bin_dir, demo, work)
    data = os.path.join(work, "data")
    os.makedirs(data, exist_ok=True)
    env = dict(os.environ, TARNEL_EDITION=os.path.join(work, "edition.ini"), TARNEL_DATA_DIR=data,
               TARNEL_TEST_DISMISS="1", LC_ALL="C.UTF-8")
    env.setdefault("QT_QPA_PLATFORM", "xcb")
    if env["QT_QPA_PLATFORM"] == "xcb":
        env["DISPLAY"] = os.environ.get("TARNEL_TEST_DISPLAY", os.environ.get("DISPLAY", ":97"))
    binary = os.path.join(a.bin_dir, "tarnel-player-hooked")
    failures = []
    figures = collections.Counter()
    try:
        first = Player(binary, env, ["--import", os.path.join(demo, "demo.license")])
        first.wait(60)
        db = connect(data)
        db.executemany("REPLACE INTO configs (key, val) VALUES (?, ?)",
                       [("plang", b"English"), ("dlfrom", b"0"), ("dltill", b"24"), ("pcont", b"1")])
        db.commit()
        course = db.execute("SELECT path FROM courses LIMIT 1").fetchone()[0]
        db.close()
        remote_course = None
        for dirpath, _, names in os.walk(os.path.join(demo, "remote")):
            if any(n.endswith(".vesk") for n in names):
                remote_course = dirpath
        # Every watch report made: one per stop the driver printed, one per report kept while
        # playing that a kill left (bodies repeat, so they are counted, not compared).
        made = 0
        drive = dict(env, TARNEL_TEST_DRIVE="1", TARNEL_TEST_LINGER_MS="1000000000")
        for run in range(a.runs):
            unsettle(rng, course, remote_course)
            db = connect(data)
            before = {r["id"]: tuple(r) for r in db.execute("SELECT * FROM downloads")}
            db.close()
            player = Player(binary, drive)
            at = rng.uniform(a.shortest, a.longest)
            time.sleep(at)
            player.kill()
            figures["kills"] += 1
            if player.dialogs:
                failures.append("run %d: the start was not clean: %s" % (run, "; ".join(player.dialogs)))
            else:
                figures["clean starts"] += 1
            db = connect(data)
            check = db.execute("PRAGMA integrity_check").fetchone()[0]
            if check == "ok":
                figures["integrity ok"] += 1
            else:
                failures.append("run %d: integrity_check says %s" % (run, check))
            made += player.stops
            # A run that played got past the start, which queues what an earlier kill kept: a kept
            # report after it is its own.
            if player.positions and db.execute("SELECT COUNT(*) FROM metas WHERE key=?",
                                                (KEPT_REPORT,)).fetchone()[0]:
                figures["kept while playing"] += 1
                made += 1
            if player.positions:
                figures["runs that played"] += 1
                video = db.execute("SELECT id, num FROM metas WHERE key=0 ORDER BY rowid").fetchall()
                last = player.positions[-1][1]
                stored = [v["num"] for v in video]
                if any(abs(s - last) <= SLACK for s in stored):
                    figures["resume within 15 s"] += 1
                else:
                    failures.append("run %d: played to %d, stored %s" % (run, last, stored))
            after = {r["id"]: r for r in db.execute("SELECT * FROM downloads")}
            whole = True
            for rid, r in after.items():
                if len(r["lid"]) != 12 or len(r["cid"]) != 12 or len(r["mid"]) != 12 or r["size"] <= 0 \
                        or not r["name"]:
                    whole = False
                    failures.append("run %d: download row %d is damaged" % (run, rid))
            for rid, r in before.items():
                if rid in after:
                    continue
                mid = bytes(r[3]).hex() + ("L" if r[4] else "")
                local = os.path.join(course, mid + ".vesk")
                source = os.path.join(remote_course, mid + ".vesk")
                if not os.path.exists(local) or open(local, "rb").read() != open(source, "rb").read():
                    whole = False
                    failures.append("run %d: %s left the queue but is not the source's file" % (run, mid))
            figures["queue whole"] += whole
            db.close()
            print("run %d: killed at %.1f s, %d positions, last %s" %
                  (run, at, len(player.positions), player.positions[-1][1] if player.positions else "-"),
                  flush=True)

        # Let the last run finish what the kills left: reports, downloads, the played video.
        player = Player(binary, drive)
        deadline = time.monotonic() + 300
        while time.monotonic() < deadline:
            time.sleep(2)
            db = connect(data)
            queued = db.execute("SELECT COUNT(*) FROM downloads").fetchone()[0]
            unsent = db.execute("SELECT COUNT(*) FROM uploads").fetchone()[0]
            left = db.execute("SELECT COUNT(*) FROM metas WHERE key=?", (KEPT_REPORT,)).fetchone()[0]
            db.close()
            videos = [n for n in os.listdir(remote_course) if n.endswith(".vesk")]
            complete = all(os.path.exists(os.path.join(course, n)) and
                           os.path.getsize(os.path.join(course, n)) == os.path.getsize(os.path.join(remote_course, n))
                           for n in videos if not n[:-5].endswith("L"))
            if queued == 0 and unsent == 0 and complete:
                break
        player.kill()
        made += player.stops
        received = received_reports(log)
        for n in sorted(os.listdir(remote_course)):
            local = os.path.join(course, n)
            if n.endswith(".vesk") and os.path.exists(local):
                if open(local, "rb").read() == open(os.path.join(remote_course, n), "rb").read():
                    figures["files byte-identical"] += 1
                else:
                    failures.append("%s differs from the source" % n)
        db = connect(data)
        if db.execute("SELECT COUNT(*) FROM downloads").fetchone()[0]:
            failures.append("downloads still queued at the end")
        left = db.execute("SELECT COUNT(*) FROM uploads").fetchone()[0]
        if left:
            failures.append("%d reports still queued at the end" % left)
        db.close()
        problem = without_engine(binary, drive, work)
        if problem:
            failures.append("without its engine library: " + problem)
        else:
            figures["engine missing shown"] += 1
        lost = max(0, made - received - left)
        again = max(0, received - made)
        if lost:
            failures.append("%d watch reports never reached the service" % lost)
        print("\nkills: %d, clean next starts: %d, integrity ok: %d, runs that played: %d, "
              "resume within 15 s: %d, queue whole: %d" %
              (figures["kills"], figures["clean starts"], figures["integrity ok"], figures["runs that played"],
               figures["resume within 15 s"], figures["queue whole"]))
        print("watch reports made: %d (%d of them kept while playing and left by a kill), received: %d, "
              "lost: %d, received more often than made: %d" %
              (made, figures["kept while playing"], received, lost, again))
        print("started without its engine library, the failure shown: %d" % figures["engine missing shown"])
        fetches, continued = continued_fetches(log)
        print("files byte-identical at the end: %d; delivery requests: %d, continuing a partial file: %d" %
              (figures["files byte-identical"], fetches, continued))
        for f in failures:
            print("FAILED: " + f)
        if failures or a.work:
            print("work folder: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
        return 1 if failures else 0
    finally:
        sim.send_signal(signal.SIGTERM)
        sim.wait()


if __name__ == "__main__":
    sys.exit(main())
