#!/usr/bin/env bash
# Outside check of analysis-shot --pane for the review panes and dialogs of
# AnalysisPanes on a make-study night: every picture is written as a PNG of
# the pane's size (dialogs may grow to fit their texts: any size).
set -euo pipefail
shot=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-shot-panes-test: $*"; exit 1; }
command -v file >/dev/null || fail "the package 'file' is missing (scripts/install-deps)"
export QT_QPA_PLATFORM=offscreen

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.2 --seed 5 --default-analysis --import-truth)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
for pane in events:480x600 hrv:1100x400 markers:300x400 navigator:1200x140 video:360x300 display:any \
  settings:any colours:any notch:any marker-display:any cases:1000x420; do
  name=${pane%%:*}
  size=${pane#*:}
  "$shot" --root "$dir/root" --case "$guid" --name Default --out "$dir/$name.png" --pane "$name" \
    >/dev/null 2>"$dir/err" || fail "$name: $(grep -v WARN "$dir/err" | tail -3)"
  want="PNG image data, ${size/x/ x }"
  [ "$size" != any ] || want="PNG image data, [0-9]+ x [0-9]+"
  file "$dir/$name.png" | grep -qE "$want" || fail "$name: $(file "$dir/$name.png")"
done
rc=0
"$shot" --root "$dir/root" --case "$guid" --name Default --out "$dir/x.png" --pane nothing >/dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "an unknown pane: exit $rc"
echo "analysis-shot-panes-test: ok"
