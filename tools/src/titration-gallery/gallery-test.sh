#!/usr/bin/env bash
# titration-gallery writes its five pictures, the panels at their sizes, and
# refuses a call without OUT_DIR.
set -euo pipefail
gallery=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
"$gallery" "$work/out" > "$work/list"
check() {
  local name=$1 pattern=$2
  local description
  description=$(file -b "$work/out/$name.png" 2>/dev/null || true)
  if ! grep -q -- "$pattern" <<< "$description"; then
    echo "FAIL: $name.png is '$description', expected $pattern"
    failures=$((failures + 1))
  fi
}
check panel-single "PNG image data, 180 x 90, 8-bit/color RGBA"
check panel-bilevel "PNG image data, 180 x 180, 8-bit/color RGBA"
check settings-g1 "PNG image data"
check settings-g2 "PNG image data"
check spin-edit "PNG image data"
if [ "$(wc -l < "$work/list")" -ne 5 ]; then
  echo "FAIL: expected five written files, got: $(cat "$work/list")"
  failures=$((failures + 1))
fi
rc=0; "$gallery" > "$work/usage" 2>/dev/null || rc=$?
if [ "$rc" -ne 2 ] || [ -s "$work/usage" ]; then
  echo "FAIL: a call without OUT_DIR exited $rc"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "titration-gallery: every picture written"
