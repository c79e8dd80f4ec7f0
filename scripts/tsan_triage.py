#!/usr/bin/env python3
"""Sorts ThreadSanitizer reports into ours and the libraries' own.

Qt, FFmpeg, glib and PulseAudio are not built with the detector, so the ordering their own locks
and atomics give is invisible to it: it reports races between two places inside those libraries.
A report counts as ours when the code doing either access (its first frame outside the detector's
own interceptors) was built with the detector: our sources, and the Qt and standard templates they
instantiate; those fail the run. The others are counted and listed by their first
library frame, so that a change in them stays visible.

One more kind is Qt's own: a queued call's functor is made inside QMetaObject::invokeMethod on the
calling thread and run from the receiver's event loop. When the detector has lost the calling
thread's stack by then, the suppression for invokeMethod has nothing to match, yet the report still
shows it: the memory is the functor, allocated inside invokeMethod, and the access is its call.

Usage: tsan_triage.py SOURCE_ROOT LOG_FILE...
Exit status: 1 when a report is ours, else 0.
"""
import collections
import re
import sys

SEPARATOR = "=================="


def Reports(text):
    for block in text.split(SEPARATOR):
        if "WARNING: ThreadSanitizer" in block:
            yield block.strip()


def AccessFrames(report):
    """The first frame of each access that is not one of the detector's interceptors."""
    frames = []
    section = False
    for line in report.splitlines():
        stripped = line.strip()
        if re.match(r"(atomic )?(read|write) of|previous (atomic )?(read|write) of", stripped, re.I):
            section = True
        elif section and stripped.startswith("#") and "sanitizer" not in stripped:
            frames.append(stripped)
            section = False
        elif not stripped:
            section = False
    return frames


def Section(report, heading):
    """The frames of the section whose first line matches HEADING, up to the blank line after it."""
    frames, inside = [], False
    for line in report.splitlines():
        stripped = line.strip()
        if re.match(heading, stripped, re.I):
            inside = True
        elif inside and stripped.startswith("#"):
            frames.append(stripped)
        elif inside and stripped:
            continue
        elif inside:
            break
    return frames


def QueuedFunctor(report):
    """True for a queued call's functor read by its own call, with the calling side's stack lost."""
    if "[failed to restore the stack]" not in report:
        return False
    made = Section(report, r"location is heap block .* allocated by")
    called = Section(report, r"(atomic )?(read|write) of")
    return (any("invokeMethod" in frame for frame in made[:3])
            and any("qobjectdefs_impl.h" in frame for frame in called[:4]))


def Instrumented(frame, root):
    match = re.search(r"\(([^()+]*?)\+0x[0-9a-f]+\)\s*$", frame)
    return root in frame or (match is not None and ".so" not in match.group(1))


def FirstLibrary(frames):
    for frame in frames:
        match = re.search(r"\(([^()+]*?)\+0x", frame)
        if match and "libtsan" not in match.group(1):
            return match.group(1).rsplit("/", 1)[-1]
    return "unknown"


def main(argv):
    root = argv[1].rstrip("/") + "/"
    ours, theirs = [], collections.Counter()
    for path in argv[2:]:
        with open(path, errors="replace") as f:
            for report in Reports(f.read()):
                frames = AccessFrames(report)
                if QueuedFunctor(report):
                    theirs["Qt's queued call"] += 1
                elif any(Instrumented(frame, root) for frame in frames):
                    ours.append((path, report))
                else:
                    theirs[FirstLibrary(frames)] += 1
    for path, report in ours:
        print(f"--- {path}\n{report}\n")
    inside = ", ".join(f"{name} {count}" for name, count in theirs.most_common()) or "none"
    print(f"ThreadSanitizer: {len(ours)} report(s) touching our code; inside the libraries: {inside}")
    return 1 if ours else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
