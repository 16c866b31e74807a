#!/usr/bin/env python3
"""Does a recorded night find the K-complexes of the same night written directly?

usage: kcomplex-against-direct.py RECORDED_DB FIRST SECONDS DIRECT_DB EVENTS_CSV

RECORDED_DB is the recorded night's analysis after the staging and K-complex
passes; FIRST the night second of its recording's first second and SECONDS
the seconds it stored; DIRECT_DB the analysis of the same night written
directly (make-study, its first second the night's) after the same passes;
EVENTS_CSV the events the night planted (type 10, subtype 1: K-complexes).

A recorded EEG carries the offset the acquisition's integer DC removal leaves
(some 15 uV); the night written directly has none. The K-complexes planted
where both analyses look (from 10 s after the recording's analysed start to
10 s before its end) are matched one to one, by overlap, with the stored
K-complexes of each (StartTime + 2000 ms + the first second is night time).
The two sensitivities must lie within 0.03 of each other, with at least 10
K-complexes planted there. Prints the figures; exits 0 when they hold, 1
otherwise, 2 for wrong arguments.
"""

import csv
import sqlite3
import sys

REVIEW_AXIS_MS = 2000
MARGIN_MS = 10000
TOLERANCE = 0.03
FEWEST = 10


def stored(db, first_s):
    with sqlite3.connect(db) as con:
        rows = con.execute("select StartTime, Duration from EventsLogTable where EventsLog_EventTypeNum = 10 "
                           "and EventsLog_EventSubtypeNum = 1 order by StartTime").fetchall()
    return [(s + REVIEW_AXIS_MS + first_s * 1000, s + d + REVIEW_AXIS_MS + first_s * 1000) for s, d in rows]


def matched(planted, found):
    used = set()
    hits = 0
    for a, b in planted:
        for i, (s, e) in enumerate(found):
            if i not in used and s < b and a < e:
                used.add(i)
                hits += 1
                break
    return hits


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    recorded_db, first, seconds, direct_db, events_csv = argv[1], int(argv[2]), int(argv[3]), argv[4], argv[5]
    lo = first * 1000 + REVIEW_AXIS_MS + MARGIN_MS
    hi = (first + seconds) * 1000 - MARGIN_MS
    with open(events_csv, newline="") as f:
        planted = [(float(r["start_ms"]), float(r["start_ms"]) + float(r["duration_ms"]))
                   for r in csv.DictReader(f) if r["type"] == "10" and r["subtype"] == "1"]
    planted = [(a, b) for a, b in planted if lo <= a and b <= hi]
    recorded, direct = stored(recorded_db, first), stored(direct_db, 0)
    n = len(planted)
    if n < FEWEST:
        print("K-complexes: only %d planted where both analyses look" % n)
        return 1
    sens_recorded = matched(planted, recorded) / n
    sens_direct = matched(planted, direct) / n
    print("K-complexes: planted %d; recorded night found %d, sensitivity %.3f; made directly found %d, "
          "sensitivity %.3f" % (n, sum(1 for s, e in recorded if lo <= s and e <= hi), sens_recorded,
                                sum(1 for s, e in direct if lo <= s and e <= hi), sens_direct))
    return 0 if abs(sens_recorded - sens_direct) <= TOLERANCE else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
