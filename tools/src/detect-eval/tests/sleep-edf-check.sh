#!/usr/bin/env bash
# The public Sleep-EDF excerpt (the first five minutes of SC4001, wake by its
# expert hypnogram) imported as the suite imports an EDF file (plugin-host
# edf-import), then staged by detect-eval on Fpz-Cz with that hypnogram as
# the truth: at least 8 of its 10 epochs must come out wake.
#   sleep-edf-check.sh PLUGIN_HOST DETECT_EVAL TESTDATA_EDF_FOLDER
set -euo pipefail
host="$1"
eval="$2"
data="$3"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$host" edf-import "$data/sleep-edf-SC4001-first5min.edf" "$dir/recording" >/dev/null
"$eval" stage "$dir/recording" --eeg "EEG Fpz-Cz" --hypnogram "$data/sleep-edf-SC4001-hypnogram.edf" \
  >"$dir/report.txt"
cat "$dir/report.txt"
# The table's row W: kind truth found matched ...
wake=$(awk '$1 == "W" && NF >= 9 { print $2, $4; exit }' "$dir/report.txt")
read -r truth correct <<<"$wake"
echo "wake epochs: $correct of $truth"
[ "$truth" -eq 10 ] && [ "$correct" -ge 8 ]
