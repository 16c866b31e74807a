#!/usr/bin/env bash
# Outside check of EcgDetect's HRV: detect-eval writes the NN series the
# library used (--nn) and lists the library's per-block figures (--list);
# numpy and scipy.signal.lombscargle compute SDNN, RMSSD and the LF and HF
# powers of the same series, which must agree within 5 %. Skipped (77)
# without python3-scipy.
#   hrv-outside-check.sh SYNTH_NIGHT DETECT_EVAL
set -euo pipefail
synth=$1
evaluate=$2
# The system's interpreter, where Debian's python3-scipy lives.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" -c 'import numpy, scipy.signal' 2>/dev/null || { echo "python3-scipy is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$synth" --hours 1 --seed 4 --cardiac-events "$work/night" >/dev/null
"$evaluate" ecg "$work/night" --nn "$work/nn.csv" --list > "$work/report.txt"
"$py" - "$work/nn.csv" "$work/report.txt" <<'PY'
import sys
import numpy as np
from scipy.signal import lombscargle

nn_file, report_file = sys.argv[1], sys.argv[2]
rows = np.loadtxt(nn_file, delimiter=",", skiprows=1, ndmin=2)
library = {}
for line in open(report_file):
    f = line.split()
    if len(f) == 13 and f[0] == "hrv" and f[1] == "block":
        library[int(f[2])] = dict(sdnn=float(f[4]), rmssd=float(f[6]), lf=float(f[10]), hf=float(f[12]))
freqs = np.arange(1, 513) / 1024.0
checked = 0
failures = []
for block, lib in sorted(library.items()):
    sel = rows[rows[:, 0] == block]
    if lib["sdnn"] == 0 or len(sel) < 3:
        continue
    t = sel[:, 1] / 1000.0
    nn = sel[:, 2]
    sdnn = np.std(nn, ddof=1)
    # Successive intervals of adjacent beats (times and intervals rounded
    # to whole ms on their own, so within 1 ms).
    adjacent = np.abs(np.diff(sel[:, 1]) - sel[1:, 2]) <= 1.0
    rmssd = np.sqrt(np.mean(np.diff(nn)[adjacent] ** 2))
    y = nn - nn.mean()
    power = lombscargle(t, y, 2 * np.pi * freqs)
    share = np.var(nn) * power / power.sum()
    lf = share[(freqs >= 0.04) & (freqs < 0.15)].sum()
    hf = share[(freqs >= 0.15) & (freqs < 0.4)].sum()
    for name, ours, theirs in (("sdnn", lib["sdnn"], sdnn), ("rmssd", lib["rmssd"], rmssd),
                               ("lf", lib["lf"], lf), ("hf", lib["hf"], hf)):
        if abs(ours - theirs) > 0.05 * abs(theirs) + 1e-6:
            failures.append(f"block {block} {name}: library {ours:.3f}, numpy/scipy {theirs:.3f}")
    checked += 1
if checked < 10:
    failures.append(f"only {checked} blocks checked")
print(f"{checked} blocks checked")
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
PY
