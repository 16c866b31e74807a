#!/usr/bin/env bash
# The same night written as EDF at 1 and at 40 digital steps per uV for its EEG
# and EOG (digital values x 40, physical range / 40: the same signal), each
# imported as the suite imports an EDF file (plugin-host edf-import), whose
# heads keep the file's steps per unit: detect-eval must find the same
# K-complexes and spindles on C4-M1 in both (sensitivity within 0.03). The
# second import's heads hold 0 at bytes 226-241, as heads written before the
# import kept the file's exact limits there: its steps are read all the same.
#   edf-scale-check.sh SYNTH_NIGHT PLUGIN_HOST DETECT_EVAL
set -euo pipefail
synth="$1"
host="$2"
eval="$3"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "edf-scale-check: $*"; exit 1; }

"$synth" --hours 1 --seed 5 --edf "$dir/fine1.edf" "$dir/night"
"$synth" --hours 1 --seed 5 --edf-steps-per-uv 40 --edf "$dir/fine40.edf"
for steps in 1 40; do
  "$host" edf-import "$dir/fine$steps.edf" "$dir/imported$steps" >/dev/null
done
for channel in "$dir"/imported40/Signal*.dat; do
  [ -f "$channel" ] || fail "the import wrote no channel file"
  head -c 16 /dev/zero | dd of="$channel" bs=1 seek=226 conv=notrunc status=none
done
# kind truth found matched sensitivity ...
row() { "$eval" "$1" "$dir/imported$2" --eeg C4-M1 --truth "$dir/night" | awk -v k="$1" '$1 == k { print $2, $4, $5 }'; }
for kind in kcomplex spindle; do
  read -r truth matched1 sens1 <<<"$(row "$kind" 1)"
  read -r _ matched40 sens40 <<<"$(row "$kind" 40)"
  echo "$kind: $matched1 of $truth matched at 1 step per uV ($sens1), $matched40 at 40 ($sens40)"
  [ "${truth:-0}" -ge 20 ] || fail "only ${truth:-no} planted ${kind}s to compare"
  awk -v a="$sens1" -v b="$sens40" 'BEGIN { d = a - b; exit (a >= 0.8 && d <= 0.03 && d >= -0.03) ? 0 : 1 }' ||
    fail "$kind sensitivity $sens40 at 40 steps per uV against $sens1 at 1"
done
