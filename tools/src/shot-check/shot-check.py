#!/usr/bin/env python3
"""Checks a program's window picture for what a user would see wrong.

shot-check PICTURE [--texts FILE --lang LANGFILE] [--log FILE]
                   [--nonempty X,Y,W,H[:FRACTION]]... [--spikes X,Y,W,H[:COUNT]]...
                   [--sparse X,Y,W,H[:FRACTION]]...

--texts    the texts the window's widgets show (one per line, as the shot
           tools write them): none may be a text key of LANGFILE (unless it
           is one of the file's texts as well) or look like one (a raw key
           on screen).
--log      the program's log: no "no text for key" line (a key looked up
           without a text).
--nonempty a region that must hold a drawing: at least FRACTION (default
           0.05) of its pixels differ from its background colour.
--spikes   a signal row that must show beats: at least COUNT (default 8)
           separate columns where the trace spans 35 % of the row's height
           (a grid line, crossing the whole row, is no beat).
--sparse   a signal row drawn as a trace, not saturated into a solid block:
           at most FRACTION (default 0.08) of its pixels in the trace's colour.

The pixels are read with ffmpeg. Exit 0 when every check holds, 1 with one
line per failed check, 2 for a wrong command line.
"""

import collections
import re
import subprocess
import sys

KEY_SHAPE = re.compile(r"^[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9_]+$")


def usage():
    print(__doc__.strip().splitlines()[2], file=sys.stderr)
    sys.exit(2)


def region(text):
    parts = text.split(":")
    numbers = parts[0].split(",")
    if len(numbers) != 4 or len(parts) > 2:
        usage()
    try:
        x, y, w, h = (int(n) for n in numbers)
        extra = float(parts[1]) if len(parts) == 2 else None
    except ValueError:
        usage()
    if w <= 0 or h <= 0 or x < 0 or y < 0:
        usage()
    return (x, y, w, h), extra


def pixels(picture, box):
    x, y, w, h = box
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", picture, "-vf", f"crop={w}:{h}:{x}:{y}", "-f", "rawvideo",
         "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    if len(raw) != w * h * 3:
        raise RuntimeError(f"ffmpeg gave {len(raw)} bytes for a {w}x{h} region")
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def differs(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) > 60


def ink(rows):
    """True where a pixel differs clearly from the region's most common colour."""
    counts = collections.Counter(p for row in rows for p in row)
    background = counts.most_common(1)[0][0]
    return [[differs(p, background) for p in row] for row in rows]


def trace(rows):
    """True where a pixel has the trace's colour: the commonest one after the
    background (the grid's lines have colours of their own)."""
    counts = collections.Counter(p for row in rows for p in row).most_common()
    background = counts[0][0]
    colour = next((c for c, _ in counts[1:] if differs(c, background)), background)
    return [[not differs(p, colour) for p in row] for row in rows]


def read_keys(lang_file):
    """The file's keys, and its texts: a key that is also a text ("BMI=BMI") is what the language shows."""
    keys, texts = set(), set()
    with open(lang_file, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and line[0] not in "#;@" and "=" in line:
                key, text = line.split("=", 1)
                keys.add(key.strip())
                texts.add(text)
    return keys, texts


def main(argv):
    if not argv or argv[0].startswith("--"):
        usage()
    picture, rest = argv[0], argv[1:]
    texts = lang = log = None
    nonempty, spikes, sparse = [], [], []
    while rest:
        if len(rest) < 2:
            usage()
        option, value, rest = rest[0], rest[1], rest[2:]
        if option == "--texts":
            texts = value
        elif option == "--lang":
            lang = value
        elif option == "--log":
            log = value
        elif option == "--nonempty":
            nonempty.append(region(value))
        elif option == "--spikes":
            spikes.append(region(value))
        elif option == "--sparse":
            sparse.append(region(value))
        else:
            usage()
    if (texts is None) != (lang is None):
        usage()
    failures = []
    if texts is not None:
        keys, language = read_keys(lang)
        with open(texts, encoding="utf-8") as f:
            shown = [line.rstrip("\n") for line in f]
        raw = sorted({t for t in shown if (t in keys and t not in language) or KEY_SHAPE.match(t)})
        if raw:
            failures.append("raw text keys on screen: " + ", ".join(raw))
    if log is not None:
        with open(log, encoding="utf-8", errors="replace") as f:
            missing = sorted({m.group(1) for m in re.finditer(r'no text for key "([^"]*)"', f.read())})
        if missing:
            failures.append("keys looked up without a text: " + ", ".join(missing))
    for box, fraction in nonempty:
        marks = ink(pixels(picture, box))
        share = sum(map(sum, marks)) / (box[2] * box[3])
        if share < (fraction if fraction is not None else 0.05):
            failures.append(f"region {box} is empty: {share:.3f} of its pixels drawn")
    for box, count in spikes:
        marks = trace(pixels(picture, box))
        height = box[3]
        tall = []
        for c in range(box[2]):
            drawn = [r for r in range(height) if marks[r][c]]
            span = drawn[-1] - drawn[0] if drawn else 0
            # A grid line crosses the whole row; a beat rises from the trace.
            tall.append(0.35 * height <= span < 0.9 * height)
        # Separate beats: runs of tall columns at least 4 columns apart.
        beats, last = 0, -10
        for c, is_tall in enumerate(tall):
            if is_tall:
                if c - last > 4:
                    beats += 1
                last = c
        wanted = int(count) if count is not None else 8
        if beats < wanted:
            failures.append(f"signal row {box} shows {beats} beats (wanted {wanted}): a flat trace")
    for box, fraction in sparse:
        marks = trace(pixels(picture, box))
        share = sum(map(sum, marks)) / (box[2] * box[3])
        if share > (fraction if fraction is not None else 0.08):
            failures.append(f"signal row {box} is a block: {share:.3f} of its pixels in the trace's colour")
    for failure in failures:
        print("shot-check: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
