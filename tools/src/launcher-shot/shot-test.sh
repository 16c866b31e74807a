#!/usr/bin/env bash
# launcher-shot writes its two pictures, the panel at 800 x 460 with the
# programs' names written below their buttons, the exit settings without a
# raw text key (shot-check), and refuses a call without --out.
set -euo pipefail
shot=$1
check=$2
lang=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
"$shot" --out "$work/out" > "$work/list"
names=()
for name in $(sed -n 's/^name=//p' "$work/list"); do names+=(--nonempty "$name:0.02"); done
if [ ${#names[@]} -ne 6 ] || ! "$check" "$work/out/panel.png" "${names[@]}" ||
  ! "$check" "$work/out/exit-settings.png" --texts "$work/out/exit-settings.txt" --lang "$lang"; then
  echo "FAIL: the panel's names or the exit settings' texts"
  failures=$((failures + 1))
fi
for check in "panel:PNG image data, 800 x 460" "exit-settings:PNG image data"; do
  name=${check%%:*}; pattern=${check#*:}
  description=$(file -b "$work/out/$name.png" 2>/dev/null || true)
  if ! grep -q -- "$pattern" <<< "$description"; then
    echo "FAIL: $name.png is '$description', expected $pattern"
    failures=$((failures + 1))
  fi
done
rc=0; "$shot" > "$work/usage" 2>/dev/null || rc=$?
if [ "$rc" -ne 2 ] || [ -s "$work/usage" ]; then
  echo "FAIL: a call without --out exited $rc"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "launcher-shot: both pictures written"
