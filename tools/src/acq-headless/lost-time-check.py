#!/usr/bin/env python3
"""A faulted night's lost time against its analysis, its report and the clean night.

lost-time-check.py FAULTED_REC FAULTED_DB CLEAN_DB FAULTED_FIRST CLEAN_FIRST FAULTED_STATS CLEAN_STATS

FAULTED_REC is the faulted night's PC_RawData (its lost time: Signal.fill and
the seconds its time index skips, in its device seconds); *_DB the analysis databases of both nights, analysed with
the same job; *_FIRST the stream second of each recording's first second;
*_STATS what `report-stats ... all` (faulted) and `... summary` (clean) printed
over the window the program takes (third to last stored second). Stored
times are device ms - 2000.
  - no event of the faulted night starts in lost time or runs past a loss's start;
  - no epoch more than half lost is sleep: it is unscored (stage 1);
  - every event the clean night holds outside the losses (not touching one)
    the faulted night holds too, with the same kind and onset within 1 s,
    and the other way round; an event that one night holds across a loss
    is in the other only in its recorded part, which starts after it. Arousals, K-complexes and spindles count only in
    epochs scored as sleep, and the stager weighs each epoch against the
    night it is fed (the faulted one without its lost epochs), so an epoch
    between two stages may go either way; eye movements turn on single steps
    of the filtered signal and on fixed windows from the first sample fed
    (the display filter takes its reference from the mean of the hour it
    filters, which the lost samples move, so a step of rounding moves
    through the whole hour, and after a loss the windows fall elsewhere). Of
    those kinds at least SHARE of each night's events must have their
    partner (a night moved in time after a loss would keep about half);
  - R waves follow the same rule: none in lost time, and outside the losses
    (2 s from each, where the R-wave detector's margin around a flat line
    and the filters' transients lie) at least R_SHARE of each night's R
    waves have a partner in the other within R_MS;
  - the report: recording and analysed time shorter by the lost time, the time
    without data said, the sleep time the recorded part of the sleep epochs,
    the index per hour of the respiratory events on the recorded time only.
Prints one line per check; exit 1 when one fails.
"""
import bisect
import os
import re
import sqlite3
import struct
import sys

ONSET_MS = 1000
NIGHT_KINDS = (3, 10, 11)
SHARE = 0.75
R_SHARE = 0.99
R_MS = 20
R_MARGIN_MS = 2000
KIND_NAMES = {1: 'bad data', 3: 'arousal', 4: 'desaturation', 5: 'respiratory', 6: 'snore', 7: 'ecg',
              8: 'leg', 10: 'k-complex/spindle', 11: 'eye movement'}


def seconds_of(text):
    h, m, s = (int(x) for x in text.split(':'))
    return h * 3600 + m * 60 + s


def stats(path):
    out = {}
    for line in open(path):
        match = re.match(r'^(\w+(?:\[\d+\])+)=(.*)$', line.rstrip('\n'))
        if match:
            out[match.group(1)] = match.group(2)
    return out


def r_waves(db):
    return [row[0] for row in sqlite3.connect(db).execute('select Offset from RWaveTable order by Offset')]


def partners(times, others, within):
    """How many of the sorted `times` have one of the sorted `others` within `within`."""
    found = 0
    for t in times:
        i = bisect.bisect_left(others, t)
        found += any(0 <= j < len(others) and abs(others[j] - t) <= within for j in (i - 1, i))
    return found


def events(db):
    return sqlite3.connect(db).execute(
        'select EventsLog_EventTypeNum, EventsLog_EventSubtypeNum, StartTime, Duration from EventsLogTable '
        'where EventsLog_ConfirmedFlag = 0').fetchall()


def main():
    rec, faulted_db, clean_db = sys.argv[1], sys.argv[2], sys.argv[3]
    first, clean_first = int(sys.argv[4]), int(sys.argv[5])
    faulted_stats, clean_stats = stats(sys.argv[6]), stats(sys.argv[7])
    fill = rec + '/Signal.fill'
    losses = [(f * 1000, (f + n) * 1000) for f, n in
              (tuple(int(x) for x in line.split()) for line in (open(fill) if os.path.exists(fill) else []))]
    # The time index: a 512-byte head, then each second's device and local time, the device one in seconds.
    data = open(rec + '/Signal.time', 'rb').read()[512:]
    index = [struct.unpack_from('<i', data, i)[0] * 1000 for i in range(0, len(data) - 7, 8)]
    # Seconds the index skips are lost as well.
    losses = sorted(losses + [(a + 1000, b) for a, b in zip(index, index[1:]) if b - a > 1000])

    def lost_within(a0, b0):
        return sum(max(0, min(b, b0) - max(a, a0)) for a, b in losses)

    ok = True

    def check(good, text):
        nonlocal ok
        print(('ok   ' if good else 'FAIL ') + text)
        ok = ok and good

    # No event in lost time, none running into it.
    bad = []
    faulted = events(faulted_db)
    for kind, sub, start, duration in faulted:
        at = start + 2000
        for a, b in losses:
            if a <= at < b or at < a < at + duration:
                bad.append((kind, sub, start, duration))
    check(not bad, f'{len(faulted)} events, none in or into the losses {losses}: {bad[:5]}')

    # No epoch mostly lost is sleep.
    epochs = sqlite3.connect(faulted_db).execute(
        'select SleepLog_FrameIndex, SleepLog_SleepStage from SleepStageLogTable').fetchall()
    mostly_lost = []
    for frame, stage in epochs:
        a0 = (frame - 1) * 30000 + 2000
        if lost_within(a0, a0 + 30000) * 2 > 30000:
            mostly_lost.append((frame, stage))
    scored = [e for e in mostly_lost if e[1] != 1]
    check(mostly_lost and not scored,
          f'{len(mostly_lost)} epochs mostly lost, all unscored: {scored[:5]}')

    # Away from the losses both nights hold the same events.
    def night(rows, first_s):
        return [(kind, start + 2000 + first_s * 1000, duration) for kind, _, start, duration in rows]

    zones = [(first * 1000 + a, first * 1000 + b) for a, b in losses]

    def outside(event):
        _, at, duration = event
        return all(at + duration <= lo or at >= hi for lo, hi in zones)

    all_mine = night(faulted, first)
    all_theirs = night(events(clean_db), clean_first)
    mine = [e for e in all_mine if outside(e)]
    theirs = [e for e in all_theirs if outside(e)]

    def cut_by_a_loss(kind, at, others):
        """An event the other night holds across a loss, of which this one is the recorded part."""
        return any(k == kind and not outside((k, t, d)) and t <= at < t + d for k, t, d in others)

    for kind in sorted({e[0] for e in mine + theirs}):
        a = sorted(e[1] for e in mine if e[0] == kind)
        b = sorted(e[1] for e in theirs if e[0] == kind)
        missing = [t for t in b
                   if not any(abs(t - u) <= ONSET_MS for u in a) and not cut_by_a_loss(kind, t, all_mine)]
        extra = [t for t in a
                 if not any(abs(t - u) <= ONSET_MS for u in b) and not cut_by_a_loss(kind, t, all_theirs)]
        if kind in NIGHT_KINDS:
            good = len(missing) <= (1 - SHARE) * len(b) and len(extra) <= (1 - SHARE) * len(a)
        else:
            good = not missing and not extra
        check(good, f'{KIND_NAMES.get(kind, kind)}: clean {len(b)} faulted {len(a)} outside the losses; '
                    f'only clean {len(missing)} {missing[:5]}, only faulted {len(extra)} {extra[:5]}')

    # R waves: none in lost time; outside it both nights beat alike.
    beats = [t + 2000 for t in r_waves(faulted_db)]
    in_loss = [t for t in beats if any(a <= t < b for a, b in losses)]
    mine = sorted(t + first * 1000 for t in beats)
    theirs = sorted(t + 2000 + clean_first * 1000 for t in r_waves(clean_db))
    clear = [(lo - R_MARGIN_MS, hi + R_MARGIN_MS) for lo, hi in zones]
    mine = [t for t in mine if all(not lo <= t < hi for lo, hi in clear)]
    theirs = [t for t in theirs if all(not lo <= t < hi for lo, hi in clear)]
    matched_mine, matched_theirs = partners(mine, theirs, R_MS), partners(theirs, mine, R_MS)
    check(not in_loss and theirs and matched_mine >= R_SHARE * len(mine) and
          matched_theirs >= R_SHARE * len(theirs),
          f'R waves: {len(in_loss)} in the losses {in_loss[:5]}; clean {len(theirs)} faulted {len(mine)} '
          f'outside them, {matched_theirs} and {matched_mine} with a partner within {R_MS} ms')

    # The report leaves the lost time out: the recording from its first
    # second at 2 s on to its last, the window from its third to its last.
    lost_s = lost_within(index[0], index[-1] + 1000) // 1000
    stored = (index[-1] - next(t for t in index if t >= 2000)) // 1000
    recording = seconds_of(faulted_stats['summary[2]'])
    check(recording == stored - lost_s and seconds_of(faulted_stats['summary[13]']) == lost_s > 0,
          f'recording time {faulted_stats["summary[2]"]} = {stored} s stored - {lost_s} s without data '
          f'({faulted_stats["summary[13]"]})')
    clean_recording = seconds_of(clean_stats['summary[2]'])
    check(abs(clean_recording - lost_s - recording) <= 2,
          f'the clean night records {clean_stats["summary[2]"]}, {lost_s} s more')
    window = (index[2], index[-1])
    analysed = seconds_of(faulted_stats['summary[3]'])
    check(analysed == (window[1] - window[0] - lost_within(*window)) // 1000,
          f'analysed time {faulted_stats["summary[3]"]}: the window less its lost time')
    # The sleep time: the recorded part of every sleep epoch (stage 4 to 8) in the window.
    sleep_ms = 0
    for frame, stage in epochs:
        a0 = max((frame - 1) * 30000 + 2000, window[0])
        b0 = min(frame * 30000 + 2000, window[1])
        if 4 <= stage <= 8 and b0 > a0:
            sleep_ms += b0 - a0 - lost_within(a0, b0)
    sleep = seconds_of(faulted_stats['summary[4]'])
    check(sleep_ms > 0 and abs(sleep - sleep_ms // 1000) <= 1,
          f'sleep time {faulted_stats["summary[4]"]}: the sleep epochs hold {sleep_ms / 1000:.0f} s recorded')
    count = int(faulted_stats['respiratory[6][0]'])
    index_per_hour = float(faulted_stats['respiratory[6][1]'])
    expected = count * 3600.0 / analysed if count else 0.0
    check(count > 0 and abs(index_per_hour - expected) <= 0.051,
          f'{count} apneas and hypopneas: {index_per_hour} an hour of recorded time (expected {expected:.2f})')
    return 0 if ok else 1


sys.exit(main())
