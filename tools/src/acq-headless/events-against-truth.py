#!/usr/bin/env python3
"""Events of the automatic analysis against a synthetic night's truth.

events-against-truth.py ANALYSIS_DB EVENTS_CSV FIRST LOSSES

FIRST is the night second of the recording's first second; an event's night
time is its StartTime + 2000 ms (the analysis starts 2 s into the recording)
+ FIRST s. LOSSES ("a-b,c-d", night seconds) split the night into stretches;
planted events that start in a loss or run into one are not expected (what
is left of one cut at the loss's start may be too short to score). For respiratory events,
desaturations and leg movements: sensitivity (a found event of the kind
within 10 s) at least 0.9, and in every stretch the median onset error of
the events found at most 1 s. Exit 1 when one fails.
"""
import csv
import sqlite3
import statistics
import sys

KINDS = {'respiratory events': 5, 'desaturations': 4, 'leg movements': 8}


def main():
    db, truth_csv, first = sys.argv[1], sys.argv[2], float(sys.argv[3])
    losses = [tuple(float(x) for x in g.split('-')) for g in sys.argv[4].split(',') if g]
    found = {}
    for kind, start in sqlite3.connect(db).execute('select EventsLog_EventTypeNum, StartTime from EventsLogTable'):
        found.setdefault(kind, []).append(start + 2000 + first * 1000)
    planted = {}
    for row in csv.DictReader(open(truth_csv)):
        planted.setdefault(int(row['type']), []).append((float(row['start_ms']), float(row['duration_ms'])))
    edges = [0.0] + [x * 1000 for loss in losses for x in loss] + [float('inf')]
    stretches = list(zip(edges[0::2], edges[1::2]))
    ok = True
    for name, kind in KINDS.items():
        expected = [t for t, d in planted.get(kind, []) if not any(t < b * 1000 and t + d > a * 1000 for a, b in losses)]
        got = found.get(kind, [])
        errors = []
        for t in expected:
            near = min(got, key=lambda f: abs(f - t), default=None)
            if near is not None and abs(near - t) <= 10000:
                errors.append((t, abs(near - t)))
        sensitivity = len(errors) / len(expected) if expected else 0.0
        medians = []
        for lo, hi in stretches:
            inside = [e for t, e in errors if lo <= t < hi]
            medians.append(statistics.median(inside) if inside else None)
        text = ', '.join('-' if m is None else f'{m:.0f}' for m in medians)
        print(f'{name}: planted {len(expected)} found {len(errors)} sensitivity {sensitivity:.2f}; '
              f'median onset error per stretch {text} ms')
        if sensitivity < 0.9 or any(m is not None and m > 1000 for m in medians):
            ok = False
    return 0 if ok else 1


sys.exit(main())
