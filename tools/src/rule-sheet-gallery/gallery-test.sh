#!/usr/bin/env bash
# rule-sheet-gallery writes the sheet and one PNG per page (the two outside
# the tree included, the ST page with its beat preview), leaves the study as it
# was, and refuses a wrong call.
set -euo pipefail
gallery=$1
makestudy=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
"$makestudy" "$work/OUT" --hours 0.05 > /dev/null
sum=$(md5sum "$work/OUT/Default/SingleAnalysis" | cut -d' ' -f1)
"$gallery" --model 0x60004 --study "$work/OUT" "$work/png" > "$work/list" 2> "$work/err"
# The ST preview is drawn from the study's ECG with R waves from the night's
# beats, so no page warns of missing R waves.
if grep -q "message:" "$work/err" || ! grep -q "R waves from" "$work/err"; then
  echo "FAIL: the ST preview had no R waves"
  failures=$((failures + 1))
fi
for name in sheet page-SleepStage page-Arousal page-EyeMovement page-CharacteristicWave page-Respiration \
            page-SpO2 page-Snore page-LegMovement page-EcgEvent page-EcgST page-BadData page-TechnicianNotes; do
  file="$work/png/$name.png"
  if [ ! -s "$file" ] || [ "$(head -c 8 "$file" | xxd -p)" != "89504e470d0a1a0a" ]; then
    echo "FAIL: no PNG for $name"
    failures=$((failures + 1))
  fi
done
if [ "$(md5sum "$work/OUT/Default/SingleAnalysis" | cut -d' ' -f1)" != "$sum" ]; then
  echo "FAIL: drawing changed the study"
  failures=$((failures + 1))
fi
rc=0; "$gallery" "$work/png" > /dev/null 2>&1 || rc=$?
if [ "$rc" -ne 2 ]; then
  echo "FAIL: a call without --model and --study exited $rc"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "rule-sheet-gallery: every page written"
