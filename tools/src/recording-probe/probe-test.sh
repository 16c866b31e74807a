#!/usr/bin/env bash
# Checks folders made by recording-probe with outside tools (xxd, xmllint, stat),
# and that the probe reports every failure with a non-zero exit.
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

rc=0; "$probe" create "$rec" --channel 1:256 --seconds 1 >/dev/null 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] || fail "create over a recording exited $rc"
grep -q 'never created over' "$work/err" || fail "create over a recording gave no reason: $(cat "$work/err")"
expect_size "$rec/Signal1.dat" $((512 + 10 * 512))

# Usage on --help and on a wrong argument, and nothing written then.
out=$("$probe" --help) || fail "--help exited non-zero"
[[ "$out" == usage:* ]] || fail "--help printed no usage"
for args in "create $work/x --channel nonsense --seconds 1" "create $work/x --channel 1:10 --help" \
  "create $work/x --channel 70000:10 --seconds 1" "bogus $work/x" "info" "append $work/x --seconds"; do
  rc=0; $probe $args >/dev/null 2>"$work/err" || rc=$?
  if [[ "$args" == *--help* ]]; then want=0; else want=2; fi
  [ "$rc" -eq "$want" ] || fail "'$args' exited $rc, wanted $want"
  [ -e "$work/x" ] && fail "'$args' wrote $work/x"
  rm -rf "$work/x"
done
grep -q '^usage:' "$work/err" || fail "a wrong argument printed no usage"

# A full disk: 8 KiB files at most, the size signal ignored as a recorder would.
rc=0; (ulimit -f 8; trap '' XFSZ; exec "$probe" create "$work/full" --channel 1:1000 --channel 2:10 --seconds 60) \
  >/dev/null 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] || fail "create on a full disk exited $rc"
grep -q 'File too large' "$work/err" || fail "no reason for the full disk: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -le 5 ] || fail "the full disk was reported $(wc -l <"$work/err") times"
rc=0; (ulimit -f 8; trap '' XFSZ; exec "$probe" append "$rec" --seconds 60) >/dev/null 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] || fail "append on a full disk exited $rc"
"$probe" info "$rec" | grep -q '^seconds ' || fail "the recording does not open after the full disk"

[ "$failures" -eq 0 ] || exit 1
echo "recording-probe: all checks passed"
