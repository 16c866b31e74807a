#!/usr/bin/env bash
# Checks folders made by recording-probe with outside tools (xxd, xmllint, stat).
set -euo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_size() { # expect_size FILE BYTES
  local got
  got=$(stat -c %s "$1")
  [ "$got" = "$2" ] || fail "$(basename "$1") is $got bytes, wanted $2"
}

rec=$work/rec
"$probe" create "$rec" --channel 1:256 --channel 1025:10 --seconds 7
[ "$(xxd -p -l4 "$rec/Signal1.dat")" = 38741035 ] || fail "Signal1.dat lacks the magic number"
[ "$(xxd -p -l4 "$rec/Signal.time")" = 38741035 ] || fail "Signal.time lacks the magic number"
expect_size "$rec/Signal1.dat" $((512 + 7 * 512))
expect_size "$rec/Signal2.dat" $((512 + 7 * 20))
expect_size "$rec/Signal.time" $((512 + 8 * 7))
xmllint --noout "$rec/SignalCfg.kxft" || fail "SignalCfg.kxft is not well-formed"
[ "$(head -c3 "$rec/SignalCfg.kxft" | xxd -p)" != efbbbf ] || fail "SignalCfg.kxft starts with a byte-order mark"
attrs=$(xmllint --xpath 'string-join(/channels/channel[2]/@*/name(), ",")' "$rec/SignalCfg.kxft" 2>/dev/null ||
  grep -o '<channel [^>]*' "$rec/SignalCfg.kxft" | sed -n 2p | grep -o ' [a-zA-Z]*=' | tr -d ' =' | paste -sd,)
[ "$attrs" = "dataID,dataName,convertCoef,zoom,frequency,fileName" ] || fail "attributes are '$attrs'"
grep -q 'dataID="1025"' "$rec/SignalCfg.kxft" || fail "channel code 1025 missing"
[ "$(xmllint --xpath 'count(/channels/channel)' "$rec/SignalCfg.kxft")" = 2 ] || fail "wrong channel count"

"$probe" append "$rec" --seconds 3
expect_size "$rec/Signal1.dat" $((512 + 10 * 512))
expect_size "$rec/Signal.time" $((512 + 8 * 10))
"$probe" info "$rec" | grep -qx 'seconds 10' || fail "info does not report 10 seconds"

rc=0; "$probe" create "$rec" --channel 1:256 --seconds 1 >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "create over a recording exited $rc"
expect_size "$rec/Signal1.dat" $((512 + 10 * 512))
rc=0; "$probe" create "$work/x" --channel nonsense --seconds 1 >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "bad channel exited $rc"

[ "$failures" -eq 0 ] || exit 1
echo "recording-probe: all checks passed"
