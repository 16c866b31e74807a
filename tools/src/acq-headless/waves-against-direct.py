#!/usr/bin/env python3
"""Does a recorded night find the K-complexes and eye movements of the same
night written directly?

usage: waves-against-direct.py RECORDED_DB FIRST SECONDS DIRECT_DB EVENTS_CSV

RECORDED_DB is the recorded night's analysis after the staging, K-complex
and eye-movement passes; FIRST the night second of its recording's first
second and SECONDS the seconds it stored; DIRECT_DB the analysis of the same
night written directly (make-study, its first second the night's) after the
same passes; EVENTS_CSV the events the night planted (type 10, subtype 1:
K-complexes; type 11: eye movements).

A recorded EEG and EOG went through the acquisition's DC removal, a
high-pass of about 0.5 Hz that the passes undo; the night written directly
did not. The events planted where both analyses look (from 10 s after the
recording's analysed start to 10 s before its end) are matched one to one,
by overlap, with the stored events of each (StartTime + 2000 ms + the first
second is night time; an eye movement with those of either EOG channel).
The recorded night's K-complexes must match the planted ones with a
precision (PPV) of at least 0.95, and for K-complexes and eye movements the
two sensitivities must lie within 0.03 of each other, with at least 10
events of each kind planted there. Prints the figures; exits 0 when they
hold, 1 otherwise, 2 for wrong arguments.
"""

import csv
import sqlite3
import sys

REVIEW_AXIS_MS = 2000
MARGIN_MS = 10000
TOLERANCE = 0.03
LEAST_PPV = 0.95
FEWEST = 10
KINDS = [("K-complexes", "10", "1"), ("eye movements", "11", None)]


def stored(db, first_s, event_type, subtype):
    query = "select StartTime, Duration from EventsLogTable where EventsLog_EventTypeNum = ?"
    params = [int(event_type)]
    if subtype is not None:
        query += " and EventsLog_EventSubtypeNum = ?"
        params.append(int(subtype))
    with sqlite3.connect(db) as con:
        rows = con.execute(query + " order by StartTime", params).fetchall()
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
        events = list(csv.DictReader(f))
    held = True
    for name, event_type, subtype in KINDS:
        planted = [(float(r["start_ms"]), float(r["start_ms"]) + float(r["duration_ms"])) for r in events
                   if r["type"] == event_type and (subtype is None or r["subtype"] == subtype)]
        planted = [(a, b) for a, b in planted if lo <= a and b <= hi]
        n = len(planted)
        if n < FEWEST:
            print("%s: only %d planted where both analyses look" % (name, n))
            held = False
            continue
        recorded = [(s, e) for s, e in stored(recorded_db, first, event_type, subtype) if lo <= s and e <= hi]
        direct = [(s, e) for s, e in stored(direct_db, 0, event_type, subtype) if lo <= s and e <= hi]
        hits_recorded, hits_direct = matched(planted, recorded), matched(planted, direct)
        sens_recorded, sens_direct = hits_recorded / n, hits_direct / n
        line = "%s: planted %d; recorded night found %d, sensitivity %.3f" % (name, n, len(recorded),
                                                                              sens_recorded)
        ok = abs(sens_recorded - sens_direct) <= TOLERANCE
        if subtype is not None:
            ppv = hits_recorded / len(recorded) if recorded else 0.0
            line += ", PPV %.3f" % ppv
            ok = ok and ppv >= LEAST_PPV
        line += "; made directly found %d, sensitivity %.3f" % (len(direct), sens_direct)
        print(line + ("" if ok else "  DIFFERS"))
        held = held and ok
    return 0 if held else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
