#!/usr/bin/env bash
# cloud-dialogs writes its three pictures for both roles and refuses a call
# without --screenshot.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for role in 1 2; do
  "$tool" --role "$role" --screenshot "$work/r$role" > /dev/null
  for name in login transfers data-list; do
    if ! file -b "$work/r$role/$name.png" | grep -q "PNG image data"; then
      echo "FAIL: role $role wrote no $name.png"
      failures=$((failures + 1))
    fi
  done
done
rc=0; "$tool" --role 1 > /dev/null 2>&1 || rc=$?
if [ "$rc" -ne 2 ]; then
  echo "FAIL: a call without --screenshot exited $rc"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || exit 1
echo "cloud-dialogs: every picture written"
