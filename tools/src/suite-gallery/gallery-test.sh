#!/usr/bin/env bash
# suite-gallery writes one non-empty PNG per window and refuses a wrong call.
set -euo pipefail
gallery=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
"$gallery" "$work/out" > "$work/list"
for name in patient-entry-new patient-entry-edit patient-entry-error patient-search rq-patient \
            battery-green battery-yellow badge-button png-button-states splash wait; do
  file="$work/out/$name.png"
  if [ ! -s "$file" ] || [ "$(head -c 8 "$file" | xxd -p)" != "89504e470d0a1a0a" ]; then
    echo "FAIL: no PNG for $name"
    failures=$((failures + 1))
  fi
done
rc=0; "$gallery" > "$work/usage" 2>/dev/null || rc=$?
if [ "$rc" -ne 2 ] || [ -s "$work/usage" ]; then
  echo "FAIL: a call without OUT_DIR exited $rc"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "suite-gallery: every window written"
