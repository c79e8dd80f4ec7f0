#!/usr/bin/env python3
"""Makes the memory soak's world once: one library entry of two courses, laid out the way
tarnel-remote serves it, and the license that imports both.

  - the large course: 100 segments of 20 items each (videos, audios, texts, downloadable texts and
    an exam per segment), 2,000 items in all; one of its videos is a real 60 s 1280x720 25 fps
    H.264 file made here with ffmpeg and packed with vesk-pack, the rest have no file anywhere;
  - the demo course (tools/demo/make_demo.py), as the small other course.

The large course comes first in the license, so it is the library's first course. Prints the
video's medium id and the packed file's path, which the caller copies into the course's folder
once the import has made it.

usage: make_world.py BIN_DIR OUT_DIR
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
import make_demo  # noqa: E402  (the demo course's identifiers and layout)

BIG_CID = "64d0c0ffee00a11ce000b001"
SEGMENTS = 100
ITEMS_PER_SEGMENT = 20  # the segment itself and 19 contents
VIDEO_SEGMENT = 37  # deep in the tree, so playing it unfolds a segment far down the page
VIDEO_SECONDS = 60


def ident(kind, n):
    return "%02x%022x" % (kind, n)


def media(s, n, audio):
    return {"type": "aud" if audio else "vid", "_id": ident(1, s * 100 + n),
            "name": "Lesson %d.%d: working with the %d panel" % (s + 1, n + 1, n % 7),
            "desc": "<p>In this lesson we look at <b>step %d</b> of the project and how the pieces fit "
                    "together; see <a href='https://example.org/%d'>the notes</a>.</p>" % (n + 1, s),
            "stat": 1, "time": 300000 + n * 7000, "size": [50000000 + n, 12000000 if n % 3 else 0],
            "cdn": [3, 1], "items": [{"name": "Part %d" % (c + 1), "time": c * 120} for c in range(4)]}


def text(s, n, download):
    return {"type": "dls" if download else "txt", "_id": ident(2, s * 100 + n),
            "name": "Reading %d.%d" % (s + 1, n + 1), "desc": "<p>Summary of section %d.</p>" % (s + 1),
            "stat": 1, "time": 5,
            "text": "<h3>Section %d</h3><p>Body text with a picture <img src='/img/p%d.png'/> and a "
                    "<a href='/img/sheet%d.pdf'>sheet</a>.</p>" % (s, s, s)}


def exam(s):
    return {"type": "exm", "_id": ident(3, s), "name": "Check %d" % (s + 1), "stat": 1,
            "exam": {"mark": 60, "time": 20, "wait": 10, "preq": 0},
            "items": [{"_id": ident(4, s * 100 + q), "desc": "Question %d?" % (q + 1),
                       "opts": ["a", "b", "c", "d"]} for q in range(10)]}


def course_data(video_size):
    data = []
    for s in range(SEGMENTS):
        data.append({"type": "seg", "_id": ident(0, s), "name": "Module %d" % (s + 1),
                     "desc": "<p>What module %d covers.</p>" % (s + 1), "stat": 1})
        for n in range(ITEMS_PER_SEGMENT - 1):
            if n < 12:
                data.append(media(s, n, False))
            elif n < 14:
                data.append(media(s, n, True))
            elif n < 17:
                data.append(text(s, n, False))
            elif n < 18:
                data.append(text(s, n, True))
            else:
                data.append(exam(s))
    video = data[VIDEO_SEGMENT * ITEMS_PER_SEGMENT + 1]
    video.update({"name": "The 720p lesson", "time": VIDEO_SECONDS * 1000, "size": [video_size, 0],
                  "cdn": [1, 0], "items": [{"name": "Start", "time": 0}, {"name": "Middle", "time": 30}]})
    return data, video["_id"]


def make_video(bin_dir, work):
    src = os.path.join(work, "lesson720.mp4")
    packed = os.path.join(work, "lesson720.vesk")
    if not os.path.exists(packed):
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                        "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=%d" % VIDEO_SECONDS,
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % VIDEO_SECONDS,
                        "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast",
                        "-pix_fmt", "yuv420p", "-g", "50", "-c:a", "aac", "-ac", "2", "-b:a", "96k", src],
                       check=True)
        subprocess.run([os.path.join(bin_dir, "vesk-pack"), src, packed], check=True,
                       stdout=subprocess.DEVNULL)
    return packed


def main(bin_dir, out):
    demo = os.path.join(out, "demo")
    if not os.path.exists(os.path.join(demo, "ready")):
        make_demo.main(bin_dir, demo)
    work = os.path.join(out, "work")
    os.makedirs(work, exist_ok=True)
    packed = make_video(bin_dir, work)
    data, video_id = course_data(os.path.getsize(packed))
    info = {"name": "A course of two thousand items", "desc": "<p>One hundred modules.</p>",
            "img": "cover.jpg"}
    remote = os.path.join(demo, "remote", make_demo.LID)
    with open(os.path.join(remote, BIG_CID + ".json"), "w", encoding="utf-8") as f:
        json.dump({"revision": make_demo.REVISION, "info": info, "data": data}, f)
    with open(os.path.join(demo, "demo.license"), encoding="utf-8") as f:
        license = json.load(f)
    license["courses"].insert(0, {"cid": BIG_CID, "info": info})
    with open(os.path.join(out, "world.license"), "w", encoding="utf-8") as f:
        json.dump(license, f, indent=1)
    print("video %s %s" % (video_id, packed))
    print("course %s" % BIG_CID)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
