#!/usr/bin/env python3
"""Do the channels of a recorded night's EDF export lie at the night's times?

usage: edf-alignment.py NIGHT_DIR SIGNALS_DIR S0

NIGHT_DIR is the night the recorder played (a recording folder written
directly, every sample at its time); SIGNALS_DIR holds the export's LL-RA
(ECG, 250 Hz) and Pulse (the pleth, a slow channel) as EDFlib read them
(<label>.f64), which start 2 s into the recording; S0 is the night second of
the recording's first second.

For each signal, the lag at which the export's sample-to-sample steps agree
best with the night's, over six 20-s stretches from 60 s into the export
(lags up to 100 ms either way): the ECG's R waves and the pleth's pulse feet
must come at the night's times (a lag of at most one sample), and so the two
channels line up with each other (within 4 ms). Prints each lag; exits 0 when
they hold, 1 otherwise, 2 for wrong arguments.
"""

import array
import importlib.util
import os
import re
import sys

# The EDFlib signals as values-against-truth.py reads them.
_spec = importlib.util.spec_from_file_location(
    "values_against_truth", os.path.join(os.path.dirname(os.path.abspath(__file__)), "values-against-truth.py"))
_values = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_values)
doubles = _values.doubles

EXPORT_SKIP = 2  # the EDF export starts 2 s after the recording's start
SIGNALS = [("LL-RA", 4882), ("Pulse", 12)]
FIRST_S = 60
STRETCH_S = 20
STRETCHES = 6
REACH_MS = 100
BETWEEN_MS = 4


def night_channel(folder, code):
    """The stored samples of channel `code` of a recording folder and its rate."""
    listing = open(os.path.join(folder, "SignalCfg.kxft"), encoding="utf-8").read()
    for entry in re.findall(r"<channel [^>]*>", listing):
        fields = dict(re.findall(r'(\w+)="([^"]*)"', entry))
        if int(fields["dataID"]) == code:
            samples = array.array("H")
            with open(os.path.join(folder, fields["fileName"]), "rb") as f:
                f.seek(512)
                samples.frombytes(f.read())
            if sys.byteorder != "little":
                samples.byteswap()
            return samples, int(fields["frequency"])
    raise SystemExit("the night has no channel %d" % code)


def steps(values):
    return [b - a for a, b in zip(values, values[1:])]


def best_lag(exported, night, rate, offset):
    """Samples by which the export runs behind the night (its sample n against night sample offset + n)."""
    reach = REACH_MS * rate // 1000
    scores = {lag: 0.0 for lag in range(-reach, reach + 1)}
    for k in range(STRETCHES):
        first = (FIRST_S + k * STRETCH_S) * rate
        ours = steps(exported[first:first + STRETCH_S * rate])
        for lag in scores:
            at = offset + first - lag
            theirs = steps(night[at:at + STRETCH_S * rate])
            scores[lag] += sum(a * b for a, b in zip(ours, theirs))
    return max(scores, key=scores.get)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    night_dir, signals_dir, s0 = argv[1], argv[2], int(argv[3])
    ok = True
    lags_ms = []
    for label, code in SIGNALS:
        night, rate = night_channel(night_dir, code)
        exported = doubles(os.path.join(signals_dir, label + ".f64"))
        lag = best_lag(exported, night, rate, (s0 + EXPORT_SKIP) * rate)
        lag_ms = lag * 1000 / rate
        lags_ms.append(lag_ms)
        held = abs(lag) <= 1
        ok = ok and held
        print("%-6s %d Hz: %+d samples (%+.0f ms) behind the night  %s" % (label, rate, lag, lag_ms,
                                                                          "ok" if held else "OFF"))
    between = lags_ms[0] - lags_ms[1]
    ok = ok and abs(between) <= BETWEEN_MS
    print("ECG against the pleth: %+.0f ms" % between)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
