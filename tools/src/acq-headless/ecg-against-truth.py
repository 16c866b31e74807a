#!/usr/bin/env python3
"""Does a recorded night's ECG analysis find the night's beats at their times?

usage: ecg-against-truth.py ANALYSIS_DB BEATS_CSV S0 DIRECT_DB

ANALYSIS_DB is the recorded night's analysis after the ECG and PTT passes;
BEATS_CSV the beats the night planted (time_ms,label,rr_ms,ptt_ms in night
time); S0 the night second of the recording's first second; DIRECT_DB the
analysis of the same night written directly (make-study) after the same
passes.

The stored R waves (RWaveTable, on the review axis: device ms - 2000) are set
against the planted beats from 10 s after the first R wave to 10 s before the
last: each beat's nearest R wave. At most 1 % of the beats may lack one within
50 ms, and the median distance to it must be at most 8 ms. The mean pulse transit
time of the recording's 5-s blocks (PTTInfoTable, AvgPTT above 0) must lie
within 10 ms of the directly written night's. Prints the figures; exits 0 when
they hold, 1 otherwise, 2 for wrong arguments.
"""

import bisect
import csv
import sqlite3
import sys

REVIEW_AXIS_MS = 2000
INSIDE_MS = 10000
MATCH_MS = 50
MEDIAN_MS = 8
PTT_MS = 10


def r_waves(db, s0):
    with sqlite3.connect(db) as con:
        rows = con.execute("select Offset from RWaveTable order by Offset").fetchall()
    return [r[0] + REVIEW_AXIS_MS + s0 * 1000 for r in rows]


def mean_ptt(db):
    with sqlite3.connect(db) as con:
        values = [r[0] for r in con.execute("select AvgPTT from PTTInfoTable") if r[0] and r[0] > 0]
    return sum(values) / len(values) if values else None


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    db, beats_csv, s0, direct_db = argv[1], argv[2], int(argv[3]), argv[4]
    found = r_waves(db, s0)
    if len(found) < 2:
        print("no R waves stored")
        return 1
    with open(beats_csv, newline="") as f:
        planted = [int(row["time_ms"]) for row in csv.DictReader(f)]
    planted = [t for t in planted if found[0] + INSIDE_MS <= t < found[-1] - INSIDE_MS]
    errors = []
    for t in planted:
        i = bisect.bisect_left(found, t)
        errors.append(min((found[j] - t for j in (i - 1, i) if 0 <= j < len(found)), key=abs))
    missed = sum(1 for e in errors if abs(e) > MATCH_MS)
    median = sorted(abs(e) for e in errors)[len(errors) // 2] if errors else None
    signed = sorted(errors)[len(errors) // 2] if errors else None
    recorded, direct = mean_ptt(db), mean_ptt(direct_db)
    ok = len(planted) > 100 and missed <= len(planted) // 100 and median is not None and median <= MEDIAN_MS
    ok = ok and recorded is not None and direct is not None and abs(recorded - direct) <= PTT_MS
    print("R waves: planted %d missed %d median distance %s ms (signed %s ms)" % (len(planted), missed, median,
                                                                                 signed))
    print("mean PTT: recorded %s ms, made directly %s ms" % (
        "%.1f" % recorded if recorded is not None else "none", "%.1f" % direct if direct is not None else "none"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
