#!/usr/bin/python3
"""The demo shows what its README promises: on the first play of each medium the loading display
for a few seconds (the player's default buffer arriving at the delivery hosts' rate), then the buffered part growing for a few seconds more, and playback that never
waits once it has begun (the rate several times the medium's bitrate).

usage: check_demo_media.py SOURCE_ROOT BIN_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# "A few seconds": long enough to be seen, short enough that the demo does not drag.
LEAST_SECONDS = 2
MOST_LOADING_SECONDS = 8
# The rate against a medium's bitrate, so that playback outruns nothing.
LEAST_HEADROOM = 3


def default_buffer(root):
    """The player's default buffer in bytes, as its settings record declares it."""
    with open(os.path.join(root, "base", "Configs.h"), encoding="utf-8") as f:
        found = re.search(r"std::atomic<int>\s+pcache\{(\d+)\}", f.read())
    if not found:
        sys.exit("FAIL: no default buffer in base/Configs.h")
    return int(found.group(1)) * 1048576


def main(root, bin_dir):
    cushion = default_buffer(root)
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(root, "tools", "demo", "make_demo.py"), bin_dir, out],
                       check=True)
        with open(os.path.join(out, "script.json"), encoding="utf-8") as f:
            rules = [r for r in json.load(f)["rules"] if r.get("host") == "dl"]
        remote = os.path.join(out, "remote")
        entry = next(e for e in os.listdir(remote) if e != "img")
        course = next(c for c in os.listdir(os.path.join(remote, entry)) if c.endswith(".json")
                      and c not in ("user.json", "info.json"))
        with open(os.path.join(remote, entry, course), encoding="utf-8") as f:
            media = [d for d in json.load(f)["data"] if d["type"] in ("vid", "aud")]
    faults = []
    if len(rules) != 1 or rules[0].get("path"):
        faults.append("one rule for every delivery answer expected, found %s" % rules)
    rule = rules[0] if rules else {}
    rate = rule.get("throttle", 0)
    if rate <= 0:
        faults.append("the delivery hosts send at full speed")
    burst = rule.get("burst", 0)  # sent at once, before the rate holds the answer
    if not media:
        faults.append("the demo course has no media")
    for m in media if rate > 0 else []:
        size, seconds = m["size"][0], m["time"] / 1000
        loading = max(0, min(size, cushion) - burst) / rate
        growing = max(0, size - max(cushion, burst)) / rate
        headroom = rate * seconds / size
        if not LEAST_SECONDS <= loading <= MOST_LOADING_SECONDS:
            faults.append("%s: loading shows %.1f s" % (m["name"], loading))
        if growing < LEAST_SECONDS:
            faults.append("%s: the buffered part grows %.1f s after the start" % (m["name"], growing))
        if headroom < LEAST_HEADROOM:
            faults.append("%s: arrives at only %.1f times its bitrate" % (m["name"], headroom))
        print("%s: %d bytes, loading %.1f s, growing %.1f s more, %.1f times its bitrate"
              % (m["name"], size, loading, growing, headroom))
    if faults:
        print("FAIL: " + "; ".join(faults))
        return 1
    print("PASS: every medium's first play shows the loading display and the buffered part")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
