#!/usr/bin/env bash
# Outside check of analysis-cli's signal-view commands on a one-hour study of make-study.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-view-test: $*"; exit 1; }
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 1 --seed 5 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
page() { "$cli" page --root "$dir/root" --case "$guid" --name Default "$@"; }

count=$(page --pos 0 --len 3600 --width 1920 --channel 770 --count-points)
[ "$count" -gt 20000 ] && [ "$count" -le 43200 ] || fail "one hour of C3-M2 on 1920 pixels: $count points"

# A 30-s page of a 250 Hz channel on 1920 pixels holds every sample, 4 ms apart, and the closing point.
page --pos 30 --len 30 --width 1920 --channel 770 --points >"$dir/points"
[ "$(wc -l <"$dir/points")" = 7501 ] || fail "30-s page: $(wc -l <"$dir/points") points"
[ "$(head -1 "$dir/points" | cut -d' ' -f1)" = 30000 ] || fail "first point $(head -1 "$dir/points")"
awk 'NR > 1 && NR < 7501 && $1 - prev != 4 { bad = 1 } { prev = $1 } END { exit bad }' "$dir/points" ||
  fail "points are not 4 ms apart"
awk '$2 < 0 || $2 > 65535 || ($3 != 0 && $3 != 1) { exit 1 }' "$dir/points" || fail "a point out of range"

# SpO2 and the body position as seconds.
page --pos 0 --len 60 --width 1920 --channel 21 --points >"$dir/spo2"
[ "$(awk '$2 <= 100' "$dir/spo2" | wc -l)" -ge 58 ] || fail "SpO2 seconds: $(wc -l <"$dir/spo2")"

[ "$(status page --pos 0 --len 30 --width 1920 --channel 99999 --count-points)" = 1 ] || fail "an unknown channel"
[ "$(status page --pos 0 --len 0 --width 1920 --channel 770)" = 2 ] || fail "a zero length"
[ "$(status page --pos 0 --len 30 --width 1920 --channel 770 --points --count-points)" = 2 ] ||
  fail "both outputs"

"$cli" prepare --root "$dir/root" --case "$guid" --name Default >"$dir/prepare"
grep -q '^position ' "$dir/prepare" || fail "no position runs: $(head -3 "$dir/prepare")"
awk '$1 == "position" && ($3 > $4) { exit 1 }' "$dir/prepare" || fail "a run ends before it starts"
"$cli" prepare --root "$dir/root" --case "$guid" --name Default >"$dir/again"
cmp -s "$dir/prepare" "$dir/again" || fail "a second preparation changed the runs"
echo "analysis-cli-view-test: ok"
