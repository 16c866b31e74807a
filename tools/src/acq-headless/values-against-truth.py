#!/usr/bin/env python3
"""Does the EDF export of a recorded night hold the night's truth?

usage: values-against-truth.py TRUTH_DIR SIGNALS_DIR

TRUTH_DIR holds the night the recorder played, after the recorder path's own
conversion, in its physical units, sample k beside the recording's sample k
(<code>.f64, little-endian doubles, as recorder-path-check --physical writes
them); SIGNALS_DIR the export's C4-M1, EOG1-M2, LL-RA (ECG), Flow and SpO2 as EDFlib
read them (<label>.f64), which start 2 s into the recording.

After the first 10 s, in 30-s epochs each taken about its own mean (the DC
removal's integer averages settle anywhere within their windows' width, so a
recording's baseline is its own), the RMS and the peak-to-peak of each signal
must be the truth's within 1 %. Prints one line per signal; exits 0 when all
hold, 1 otherwise, 2 for wrong arguments.
"""

import array
import os
import sys

EXPORT_SKIP = 2  # the EDF export starts 2 s after the recording's start
SETTLE = 10
EPOCH = 30
TOLERANCE = 0.01
SIGNALS = [("C4-M1", 1025, 250), ("EOG1-M2", 2306, 250), ("LL-RA", 4882, 250), ("Flow", 6, 50), ("SpO2", 21, 1)]


def doubles(path):
    values = array.array("d")
    with open(path, "rb") as f:
        values.frombytes(f.read())
    if sys.byteorder != "little":
        values.byteswap()
    return values


def centred_epochs(values, rate, first, count):
    """Epochs of `values` from second `first` on, each less its own mean."""
    out = []
    for e in range(count):
        epoch = values[(first + e * EPOCH) * rate:(first + (e + 1) * EPOCH) * rate]
        mean = sum(epoch) / len(epoch)
        out.extend(v - mean for v in epoch)
    return out


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    truth_dir, signals_dir = argv[1], argv[2]
    ok = True
    for label, code, rate in SIGNALS:
        exported = doubles(os.path.join(signals_dir, label + ".f64"))
        truth = doubles(os.path.join(truth_dir, "%d.f64" % code))
        seconds = min(len(exported) // rate + EXPORT_SKIP, len(truth) // rate)
        epochs = (seconds - SETTLE) // EPOCH
        # EDF second j is recording second j + 2; level channels keep their values.
        shifted = array.array("d", [0.0] * (EXPORT_SKIP * rate)) + exported
        centre = code != 21
        got = centred_epochs(shifted, rate, SETTLE, epochs) if centre else shifted[SETTLE * rate:(SETTLE + epochs * EPOCH) * rate]
        want = centred_epochs(truth, rate, SETTLE, epochs) if centre else truth[SETTLE * rate:(SETTLE + epochs * EPOCH) * rate]
        rms_got = (sum(v * v for v in got) / len(got)) ** 0.5
        rms_want = (sum(v * v for v in want) / len(want)) ** 0.5
        p2p_got, p2p_want = max(got) - min(got), max(want) - min(want)
        rms_off, p2p_off = rms_got / rms_want - 1, p2p_got / p2p_want - 1
        held = abs(rms_off) <= TOLERANCE and abs(p2p_off) <= TOLERANCE
        ok = ok and held
        print("%-6s rms %.4g / %.4g (%+.2f %%)  peak-to-peak %.4g / %.4g (%+.2f %%)  %s" % (
            label, rms_got, rms_want, 100 * rms_off, p2p_got, p2p_want, 100 * p2p_off,
            "ok" if held else "DIFFERS"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
