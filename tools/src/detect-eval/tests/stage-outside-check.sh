#!/usr/bin/env bash
# detect-eval stage --epochs against scikit-learn: cohen_kappa_score and
# accuracy_score on the epochs file must give the printed kappa and accuracy
# to 1e-6. Skipped (77) without python3-sklearn.
set -euo pipefail
synth="$1"
eval="$2"
# Debian's interpreter, where python3-sklearn lives, before any other on the path.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c "import sklearn" 2>/dev/null || { echo "python3-sklearn is not installed"; exit 77; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$synth" --hours 1 --seed 3 --vary-subject "$dir/night" >/dev/null
"$eval" stage "$dir/night" --epochs "$dir/epochs.csv" >"$dir/report.txt"
"$python" - "$dir/epochs.csv" "$dir/report.txt" <<'PY'
import csv, sys
from sklearn.metrics import accuracy_score, cohen_kappa_score
rows = list(csv.DictReader(open(sys.argv[1])))
truth = [int(r["truth"]) for r in rows]
predicted = [int(r["predicted"]) for r in rows]
line = [l for l in open(sys.argv[2]) if l.startswith("accuracy ")][-1].split()
accuracy, kappa = float(line[1]), float(line[3])
ok = abs(accuracy_score(truth, predicted) - accuracy) <= 1e-6 and abs(cohen_kappa_score(truth, predicted) - kappa) <= 1e-6
print("sklearn", accuracy_score(truth, predicted), cohen_kappa_score(truth, predicted), "printed", accuracy, kappa)
sys.exit(0 if ok and len(rows) > 0 else 1)
PY
