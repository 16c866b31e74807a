#!/usr/bin/env bash
# chart-gallery: usage on --help (standard output, exit 0) and on a wrong
# argument (exit 2), writing nothing either way; a real run writes the pictures.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$tool" --help) || fail "--help exited $?"
case "$out" in usage:*) ;; *) fail "--help printed '$out'" ;; esac
for args in "" "--bogus" "-x" "a b"; do
  rc=0
  # shellcheck disable=SC2086
  "$tool" $args >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 2 ] || fail "'$args' exited $rc, wanted 2"
done
[ -z "$(ls -A "$work")" ] || fail "usage runs wrote $(ls -A "$work")"

"$tool" "$work/pictures" >/dev/null || fail "a real run exited $?"
[ "$(find "$work/pictures" -name '*.png' -size +0 | wc -l)" -eq 11 ] || fail "pictures: $(ls "$work/pictures")"

[ "$failures" -eq 0 ] && echo "chart-gallery: all checks passed"
exit "$failures"
