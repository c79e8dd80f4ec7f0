#!/usr/bin/python3
"""Generates the demo world once: a sample course whose media are made with ffmpeg (lavfi) and
packed with vesk-pack, laid out the way tarnel-remote serves it, plus the license the player
imports and the simulator's script.

usage: make_demo.py BIN_DIR OUT_DIR
"""
import json
import os
import subprocess
import sys

LID = "64d0c0ffee00a11ce0000001"
CID = "64d0c0ffee00a11ce0001001"
REVISION = 1765000000000

# What the player loads beyond the place it reads before it plays on: its buffer setting's default,
# 2 MB. The loading display shows while that much arrives.
CUSHION = 2 * 1024 * 1024
# How long the first play of a medium shows the loading display: the delivery hosts send at the rate
# that brings the cushion in this long, from the first byte (no burst).
LOADING_SECONDS = 4
THROTTLE = CUSHION // LOADING_SECONDS
# Every medium is at least this many cushions long, so that once it plays its buffered part still
# grows along the slider for a few seconds more; not much longer, since every test that downloads
# the demo course (the crash campaign's) waits for its bytes.
LEAST_CUSHIONS = 1.7


def ident(n):
    return "64d0c0ffee00a11ce%07x" % n


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_media(bin_dir, work, name, seconds, video, size, tone, pattern="testsrc2", audio_rate="96k"):
    """Renders a source with ffmpeg; returns its path."""
    src = os.path.join(work, name + (".mp4" if video else ".m4a"))
    args = ["ffmpeg", "-y", "-loglevel", "error"]
    if video:
        args += ["-f", "lavfi", "-i", "%s=size=%s:rate=25:duration=%d" % (pattern, size, seconds)]
    args += ["-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=44100:duration=%d" % (tone, seconds)]
    if video:
        args += ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-g", "50",
                 "-crf", "26"]
    args += ["-c:a", "aac", "-b:a", audio_rate, "-ac", "2", src]
    run(*args)
    return src


def pack(bin_dir, src, out):
    run(os.path.join(bin_dir, "vesk-pack"), src, out)
    return os.path.getsize(out)


def picture(path, colour, text):
    run("ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        "color=c=%s:size=640x400:duration=1" % colour, "-vf",
        "drawbox=x=40:y=40:w=560:h=320:color=white@0.35:t=fill", "-frames:v", "1", path)


def main(bin_dir, out):
    root = os.path.join(out, "remote")
    course_dir = os.path.join(root, LID, CID)
    img_dir = os.path.join(root, "img")
    work = os.path.join(out, "work")
    for d in (course_dir, img_dir, work):
        os.makedirs(d, exist_ok=True)

    for name, colour in [("cover.jpg", "0x440099"), ("kitchen.jpg", "0x00aa99"),
                         ("baker.jpg", "0xbb0055"), ("lid.jpg", "0x6751a6"), ("steam.jpg", "0x225588")]:
        picture(os.path.join(img_dir, name), colour, name)

    media = [
        # id, type, name, seconds, video size, tone, low-complexity variant, chapters. Long enough
        # for LEAST_CUSHIONS at their bitrates: about 650 kb/s for the videos, 192 kb/s of sound.
        (1, "vid", "Boiling and simmering", 50, "640x360", 440, True,
         [("Start", 0), ("Bubbles", 16), ("Simmer", 33)]),
        (2, "aud", "A baker on crusts", 150, None, 330, False, []),
        (3, "vid", "Why dough rests", 48, "640x360", 550, False, [("Mixing", 0), ("Resting", 24)]),
        (4, "vid", "Cooling safely", 48, "640x360", 660, True, []),
    ]
    items = {}
    for n, kind, name, seconds, size, tone, low, chapters in media:
        mid = ident(n)
        src = make_media(bin_dir, work, mid, seconds, kind == "vid", size or "", tone,
                         audio_rate="96k" if kind == "vid" else "192k")
        full = pack(bin_dir, src, os.path.join(course_dir, mid + ".vesk"))
        if full < LEAST_CUSHIONS * CUSHION:
            sys.exit("make_demo.py: %s is %d bytes, too short to show its buffered part" % (name, full))
        low_size = 0
        if low:
            small = make_media(bin_dir, work, mid + "L", seconds, True, "320x180", tone)
            low_size = pack(bin_dir, small, os.path.join(course_dir, mid + "L.vesk"))
        items[n] = {"type": kind, "_id": mid, "name": name, "desc": "", "stat": 1,
                    "time": seconds * 1000, "size": [full, low_size], "cdn": [3 if n % 2 else 5, 1 if low else 0],
                    "img": "baker.jpg" if kind == "aud" else "",
                    "items": [{"name": t, "time": s} for t, s in chapters]}
    items[1]["desc"] = "<p>Why a lid saves energy, and what the bubbles tell you.</p>"

    data = [
        # A text's pictures are fetched when the course opens only when the item names them.
        {"type": "txt", "_id": ident(100), "name": "Welcome", "desc": "", "stat": 1, "time": 2,
         "imgs": ["kitchen.jpg"],
         "text": "<p>Before you start, have a pan and a thermometer ready.</p><br/> <img src=\"/img/kitchen.jpg\">"
                 "<p>Each part ends with a short quiz; the next part opens once you pass it.</p>"},
        {"type": "seg", "_id": ident(200), "name": "Heat", "desc": "<p>How heat changes food.</p>", "stat": 1},
        items[1],
        items[2],
        {"type": "txt", "_id": ident(101), "name": "Steam in pictures", "desc": "", "stat": 1, "time": 1,
         "imgs": ["steam.jpg", "lid.jpg"],
         "text": "<p>Two views of the same pot:</p><img src=\"/img/steam.jpg\"><img src=\"/img/lid.jpg\">"},
        # The exams: one that gates the next part, one with pictures, one against the clock and one
        # cleared with the service whose results are reported even when failed.
        {"type": "exm", "_id": ident(310), "name": "Quiz: pictures", "desc": "", "stat": 1,
         "exam": {"mark": 50, "time": 0, "wait": 0, "preq": 0, "online": 0},
         "items": [
             {"_id": ident(311), "desc": "This picture shows", "img": "steam.jpg",
              "opts": ["steam over a pot", "a frozen lake", "a loaf of bread", "an empty plate"]},
             {"_id": ident(312), "desc": "What keeps the heat in the pan?", "img": "lid.jpg",
              "opts": ["the lid", "the handle"]},
         ]},
        {"type": "exm", "_id": ident(300), "name": "Quiz: heat", "desc": "", "stat": 1,
         "exam": {"mark": 50, "time": 0, "wait": 1, "preq": 1, "online": 0},
         "items": [
             {"_id": ident(301), "desc": "At sea level water boils at",
              "opts": ["100 °C", "90 °C", "110 °C", "80 °C"]},
             {"_id": ident(302), "desc": "A lid on the pan", "img": "lid.jpg",
              "opts": ["keeps the heat in", "cools the water", "changes nothing", "makes it boil later"]},
             {"_id": ident(303), "desc": "Simmering is",
              "opts": ["just below boiling", "a rolling boil", "room temperature"]},
         ]},
        {"type": "seg", "_id": ident(201), "name": "Rest", "desc": "<p>Time does half the work.</p>", "stat": 1},
        items[3],
        items[4],
        {"type": "exm", "_id": ident(320), "name": "Quiz: rest", "desc": "", "stat": 1,
         "exam": {"mark": 50, "time": 2, "wait": 0, "preq": 0, "online": 0},
         "items": [
             {"_id": ident(321), "desc": "Resting dough lets the gluten",
              "opts": ["relax", "burn", "melt", "vanish"]},
             {"_id": ident(322), "desc": "Hot food goes into the fridge",
              "opts": ["once it has cooled a little", "while boiling", "never"]},
         ]},
        {"type": "dls", "_id": ident(102), "name": "Recipes to download", "desc": "", "stat": 1, "time": 1,
         "text": "<p>Print these and keep them in the kitchen.</p><img src=\"/img/cover.jpg\">"},
        {"type": "exm", "_id": ident(330), "name": "Final check", "desc": "", "stat": 1,
         "exam": {"mark": 60, "time": 5, "wait": 2, "preq": 0, "online": 1},
         "items": [
             {"_id": ident(331), "desc": "Water boils sooner with",
              "opts": ["a lid on", "the lid off", "more water", "a colder stove"]},
             {"_id": ident(332), "desc": "Dough rests to",
              "opts": ["become easier to shape", "get colder", "dry out", "lose weight"]},
             {"_id": ident(333), "desc": "Leftovers cool best",
              "opts": ["spread out in shallow dishes", "in one deep pot", "on the stove"]},
         ]},
    ]
    info = {"name": "Kitchen Chemistry (demo)",
            "desc": "<p>What happens to food when we heat, mix and rest it.</p>", "img": "cover.jpg"}
    with open(os.path.join(root, LID, CID + ".json"), "w", encoding="utf-8") as f:
        json.dump({"revision": REVISION, "info": info, "data": data}, f, ensure_ascii=False)
    user = {"confs": 0, "exams": []}
    entry = {"name": "Demo library entry"}
    with open(os.path.join(root, LID, "user.json"), "w", encoding="utf-8") as f:
        json.dump(user, f)
    with open(os.path.join(root, LID, "info.json"), "w", encoding="utf-8") as f:
        json.dump(entry, f)
    with open(os.path.join(out, "demo.license"), "w", encoding="utf-8") as f:
        json.dump({"lid": LID, "info": entry, "user": user,
                   "courses": [{"cid": CID, "info": info}]}, f, ensure_ascii=False, indent=1)
    # Several times each medium's bitrate, so that once it plays it never waits again.
    with open(os.path.join(out, "script.json"), "w", encoding="utf-8") as f:
        json.dump({"update": "32-32", "rules": [{"host": "dl", "throttle": THROTTLE}]}, f)
    with open(os.path.join(out, "ready"), "w") as f:
        f.write("1\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
