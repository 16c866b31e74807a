#!/usr/bin/env bash
# An ECG at 4000 Hz, faster than the R-wave detector takes, on the road a user's file takes: synth-night
# writes the night as EDF, plugin-host imports it as the suite imports an EDF file, the imported ECG
# becomes the study's ECG channel, and the automatic ECG pass (analysis-cli auto) finds the planted
# beats at their times. detect-eval, which runs the detector as it is, refuses that ECG with exit 1.
set -euo pipefail
cli=$1
makestudy=$2
synth=$3
host=$4
detecteval=$5
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-edf-ecg-test: $*"; exit 1; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.1 --seed 7 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
recording=$(printf '%s\n' "$out" | sed -n 's/^recording=//p')
run() { "$cli" "$1" --root "$dir/root" --case "$guid" --name Default "${@:2}"; }

# The same night with its ECG lead LL-RA at 4000 Hz, as EDF (truth in $dir/night), imported in the
# study's place.
"$synth" --hours 0.1 --seed 7 --rate LL-RA=4000 --edf "$dir/night.edf" "$dir/night"
"$host" edf-import "$dir/night.edf" "$dir/imported" >/dev/null
# edf-info: signal INDEX RATE "LABEL" "UNIT"; the import codes signal i as 60000 + i.
read -r index rate <<<"$("$host" edf-info "$dir/night.edf" | awk '$1 == "signal" && $4 ~ /^"LL-RA/ { print $2, $3 }')"
[ "$rate" = 4000 ] || fail "the EDF holds LL-RA at ${rate:-no} Hz"
# The import numbers its channels from 60000, and the automatic analysis looks for its ECG among
# the suite's ECG codes: the lead gets the code 4882 (channel list and file head, offset 96) that
# the study's channel table names LL-RA, as a recorder's own file holds it.
python3 - "$dir/imported" $((60000 + index)) 4882 <<'PY'
import pathlib, re, struct, sys
folder, old, new = pathlib.Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
cfg = folder / "SignalCfg.kxft"
text = cfg.read_text()
match = re.search(r'dataID="%d" dataName="LL-RA"[^>]*fileName="([^"]+)"' % old, text)
if not match:
    sys.exit("LL-RA is not channel %d" % old)
cfg.write_text(text.replace('dataID="%d"' % old, 'dataID="%d"' % new))
with open(folder / match.group(1), "r+b") as channel:
    channel.seek(96)
    if struct.unpack("<I", channel.read(4))[0] != old:
        sys.exit("the head of %s names another channel" % match.group(1))
    channel.seek(96)
    channel.write(struct.pack("<I", new))
PY
rm -rf "$recording"
mv "$dir/imported" "$recording"
sqlite3 "$db" "update ChannelInfoTable set WaveSampleFrequency = 4000 where WaveNumber = 4882"

run auto --job ecg >"$dir/said" 2>&1 || fail "auto ecg failed: $(cat "$dir/said")"
! grep -q "cannot be detected" "$dir/said" || fail "the pass refused: $(cat "$dir/said")"
read -r first last <<<"$(run range)"
# Stored R waves on the review axis (device ms - 2000) against the planted beats of the range, 1 s
# inside its ends: each planted beat's nearest R wave, each R wave's nearest planted beat.
sqlite3 "$db" "select Offset + 2000 from RWaveTable order by Offset" >"$dir/found"
[ -s "$dir/found" ] || fail "no R wave stored"
awk -F, -v a=$((first + 1000)) -v b=$((last - 1000)) 'NR > 1 && $1 >= a && $1 < b { print $1 }' \
  "$dir/night/beats.csv" >"$dir/truth"
# Per line of $2: the signed distance (ms) to the nearest line of $1.
nearest() {
  awk 'NR == FNR { t[n++] = $1; next }
    { best = 999999; for (i = 0; i < n; i++) { d = $1 - t[i]; if ((d < 0 ? -d : d) < (best < 0 ? -best : best)) best = d }
      print best }' "$1" "$2"
}
nearest "$dir/found" "$dir/truth" >"$dir/errors"
planted=$(wc -l <"$dir/truth")
[ "$planted" -gt 300 ] || fail "only $planted planted beats in the range"
missed=$(awk '$1 > 50 || $1 < -50' "$dir/errors" | wc -l)
median=$(awk '{ print ($1 < 0 ? -$1 : $1) }' "$dir/errors" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v a=$((first + 1000)) -v b=$((last - 1000)) '$1 >= a && $1 < b' "$dir/found" >"$dir/inner"
false=$(nearest "$dir/truth" "$dir/inner" | awk '$1 > 50 || $1 < -50' | wc -l)
echo "planted $planted missed $missed false $false median error ${median} ms"
[ "$missed" -le $((planted / 100)) ] || fail "$missed of $planted planted beats missed"
[ "$false" -le $((planted / 100)) ] || fail "$false R waves where no beat was planted"
[ "$median" -le 2 ] || fail "R waves a median $median ms from the planted beats"

# detect-eval runs the detector as it is: it refuses the 4000-Hz ECG with exit 1 and says why.
set +e
"$detecteval" ecg "$dir/night" >"$dir/report" 2>"$dir/stderr"
status=$?
set -e
[ "$status" = 1 ] || fail "detect-eval ecg exited $status: $(cat "$dir/report")"
grep -q "4000 Hz" "$dir/stderr" || fail "detect-eval gave no reason: $(cat "$dir/stderr")"
