#!/usr/bin/env python3
"""Checks a program's window picture for what a user would see wrong.

shot-check PICTURE [--texts FILE --lang LANGFILE] [--log FILE]
                   [--nonempty X,Y,W,H[:FRACTION]]... [--spikes X,Y,W,H[:COUNT]]...
                   [--sparse X,Y,W,H[:FRACTION]]... [--inside X,Y,W,H[:RRGGBB]]...
                   [--curve X,Y,W,H:RRGGBB]...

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
           at most FRACTION (default 0.25) of the pixels of the columns that
           hold the trace in the trace's colour (however far the page is drawn;
           a dense EEG fills about a tenth of them, a saturated one all).
--inside   a signal row whose curve stays in the row: pixels of exactly the
           curve's colour RRGGBB (default the trace's colour) on the row's top
           and on its bottom line (a swing larger than the row, cut off at its
           edges or running through them), or along one of them in more than
           5 % of its columns (a curve run off to one side: stretches of 5
           columns or more), fail. Peaks' tips on one edge, as tall R waves'
           (a column or two each, however many beats the page holds), are let
           pass.
--curve    a signal row that holds its curve: pixels of exactly RRGGBB in at
           least 90 % of as many columns as the --curve row that has them in
           the most (all rows of a page are drawn as far as its data; an
           empty row, or one that lacks a stretch of the page, fails; a few
           columns under a sweep line or a value label pass), and in that
           row in at least 5 % of its columns.

The pixels are read with ffmpeg. Exit 0 when every check holds, 1 with one
line per failed check, 2 for a wrong command line.
"""

import collections
import re
import struct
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


_decoded = {}


def decoded(picture):
    """The picture's width, height and rgb24 bytes, decoded by ffmpeg once."""
    if picture not in _decoded:
        with open(picture, "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n":
            raise RuntimeError(f"{picture} is no PNG picture")
        width, height = struct.unpack(">II", head[16:24])
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", picture, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             check=True, capture_output=True).stdout
        if len(raw) != width * height * 3:
            raise RuntimeError(f"ffmpeg gave {len(raw)} bytes for a {width}x{height} picture")
        _decoded[picture] = (width, height, raw)
    return _decoded[picture]


def pixels(picture, box):
    width, height, raw = decoded(picture)
    x, y, w, h = box
    if x + w > width or y + h > height:
        raise RuntimeError(f"region {box} lies outside the {width}x{height} picture")
    rows = []
    for r in range(y, y + h):
        line = raw[(r * width + x) * 3:(r * width + x + w) * 3]
        rows.append([tuple(line[c:c + 3]) for c in range(0, w * 3, 3)])
    return rows


def differs(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) > 60


def ink(rows):
    """True where a pixel differs clearly from the region's most common colour."""
    counts = collections.Counter(p for row in rows for p in row)
    background = counts.most_common(1)[0][0]
    return [[differs(p, background) for p in row] for row in rows]


def trace_colour(rows):
    """The trace's colour: the commonest one after the background (the grid's
    lines have colours of their own)."""
    counts = collections.Counter(p for row in rows for p in row).most_common()
    background = counts[0][0]
    return next((c for c, _ in counts[1:] if differs(c, background)), background)


def trace(rows):
    """True where a pixel has the trace's colour."""
    colour = trace_colour(rows)
    return [[not differs(p, colour) for p in row] for row in rows]


def row_and_colour(text):
    box, _, colour = text.partition(":")
    if colour and not re.fullmatch(r"[0-9A-Fa-f]{6}", colour):
        usage()
    return region(box)[0], tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4)) if colour else None


def edge_columns(rows, colour):
    """Columns with a pixel of exactly `colour` on the top line, and on the bottom line."""
    return (sum(p == colour for p in rows[0]), sum(p == colour for p in rows[-1]))


# A curve along an edge for this many columns has run off to that side; a
# peak's tip is narrower.
ALONG_COLUMNS = 5


def along_columns(line, colour):
    """Columns of `line` in stretches of ALONG_COLUMNS or more pixels of exactly `colour`."""
    total = run = 0
    for p in list(line) + [None]:
        if p == colour:
            run += 1
            continue
        if run >= ALONG_COLUMNS:
            total += run
        run = 0
    return total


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
    nonempty, spikes, sparse, inside, curves = [], [], [], [], []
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
        elif option == "--inside":
            inside.append(row_and_colour(value))
        elif option == "--curve":
            box, colour = row_and_colour(value)
            if colour is None:
                usage()
            curves.append((box, colour))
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
        columns = sum(any(row[c] for row in marks) for c in range(box[2]))
        share = sum(map(sum, marks)) / (max(columns, 1) * box[3])
        if share > (fraction if fraction is not None else 0.25):
            failures.append(f"signal row {box} is a block: {share:.3f} of the pixels of its {columns} drawn "
                            "columns in the trace's colour")
    for box, colour in inside:
        x, y, w, h = box
        if colour is None:
            colour = trace_colour(pixels(picture, box))
        lines = [pixels(picture, (x, y, w, 1))[0], pixels(picture, (x, y + h - 1, w, 1))[0]]
        top, bottom = edge_columns(lines, colour)
        along = max(along_columns(line, colour) for line in lines)
        if (top and bottom) or along > 0.05 * box[2]:
            failures.append(f"signal row {box} leaves its row: its curve is on the row's top line in {top} "
                            f"and on its bottom line in {bottom} columns, {along} of them along one edge")
    drawn = []
    for box, colour in curves:
        rows = pixels(picture, box)
        drawn.append(sum(any(row[c] == colour for row in rows) for c in range(box[2])))
    fullest = max(drawn, default=0)
    for (box, colour), columns in zip(curves, drawn):
        if columns < 0.9 * fullest or columns < 0.05 * box[2]:
            failures.append(f"signal row {box} lacks its curve: its colour in {columns} columns, "
                            f"the fullest row's in {fullest}")
    for failure in failures:
        print("shot-check: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
