#!/usr/bin/env python3
"""Writes the physical samples of chosen signals of an EDF file as MNE-Python
(a reader that is none of ours) reads them, in the unit the file declares.

usage: mne_physical.py FILE.edf LABEL OUT [LABEL OUT]...

MNE gives volts for signals in uV (it scales by the declared unit); they are
written back in uV. It also brings every signal to the file's highest rate;
a signal's own samples are every k-th of those. Each OUT receives the
samples as little-endian doubles. Exits 0, 1 when a signal is missing, 2 for
wrong arguments.
"""

import array
import sys

import mne

# MNE's scale of a declared unit into its own (volts for electrical signals).
UNIT_SCALE = {"uV": 1e-6, "\u00b5V": 1e-6, "mV": 1e-3, "V": 1.0}


def own_rates(path):
    """Samples per second of each signal by its label, from the EDF header."""
    with open(path, "rb") as f:
        head = f.read(256)
        ns = int(head[252:256])
        fields = f.read(256 * ns)
    duration = float(head[244:252])
    labels = [fields[i * 16:(i + 1) * 16].decode("latin-1").strip() for i in range(ns)]
    spr_at = ns * (16 + 80 + 8 + 8 + 8 + 8 + 8 + 80)
    spr = [int(fields[spr_at + i * 8:spr_at + (i + 1) * 8]) for i in range(ns)]
    return {label: n / duration for label, n in zip(labels, spr)}


def main(argv):
    if len(argv) < 4 or len(argv) % 2 != 0:
        sys.stderr.write(__doc__)
        return 2
    raw = mne.io.read_raw_edf(argv[1], preload=True, verbose="error")
    units = getattr(raw, "_orig_units", {})
    rates = own_rates(argv[1])
    result = 0
    for label, out in zip(argv[2::2], argv[3::2]):
        if label not in raw.ch_names:
            sys.stderr.write("mne_physical.py: no signal %r in %s\n" % (label, argv[1]))
            result = 1
            continue
        scale = UNIT_SCALE.get(units.get(label, ""), 1.0)
        every = max(1, int(round(raw.info["sfreq"] / rates.get(label, raw.info["sfreq"]))))
        values = array.array("d", (v / scale for v in raw.get_data(picks=[label])[0][::every]))
        if sys.byteorder != "little":
            values.byteswap()
        with open(out, "wb") as f:
            values.tofile(f)
    return result


if __name__ == "__main__":
    sys.exit(main(sys.argv))
