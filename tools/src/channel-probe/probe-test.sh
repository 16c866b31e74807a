#!/usr/bin/env bash
# Checks channel-probe against the channel models' worked values, and what a
# live slow channel stores with od.
set -euo pipefail
probe=$1
recording_probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() { # expect WANTED COMMAND...
  local wanted=$1 got
  shift
  got=$("$@") || { fail "$* exited $?"; return; }
  [ "$got" = "$wanted" ] || fail "$* printed '$got', wanted '$wanted'"
}

expect 'ready 1 outputs 150' "$probe" live 250 183
expect 'ready 0 outputs 0' "$probe" live 250 182
expect '59596' "$probe" settime 60000 4 33 71 101
expect '-99 100 1 | 0 1 1 | - - 0' "$probe" range 100 0.5 0 1 100 200
expect '70 100 0' "$probe" range -1 1 0 3 --code 21
expect '12.50 uV' "$probe" value 150 100 0.25
expect '1.50 mV' "$probe" value 150 100 30

"$recording_probe" create "$work/rec" --channel 1:250 --seconds 120
expect 'read 58000 91000 in 7672 out 7500 first 59992' \
  "$probe" fill "$work/rec" 60000 90000 --code 1 --rate 250 --notch 50 --high 0.3 --low 35
expect 'read 58000 91000 in 7500 out 7500 first 60000' "$probe" fill "$work/rec" 60000 90000 --code 1 --rate 250

# A live 1 Hz channel stores the low 16 bits of each raw value.
out=$("$probe" live 1 10 --record "$work/slow")
raw=$(sed -n 's/^raw //p' <<<"$out")
[ "$(wc -w <<<"$raw")" = 10 ] || fail "live did not print the 10 raw values"
wanted=""
for v in $raw; do wanted="$wanted $((v & 0xFFFF))"; done
stored=$(od -An -tu2 -j512 -v "$work/slow/Signal1.dat" | xargs)
[ "$stored" = "$(xargs <<<"$wanted")" ] || fail "stored '$stored', wanted '$wanted'"
[ "$(stat -c %s "$work/slow/Signal1.dat")" = $((512 + 20)) ] || fail "Signal1.dat has the wrong size"

# A live 250 Hz channel's head says its samples come 16 after the index
# (the compensation FIR), read as an outside reader would.
"$probe" live 250 600 --record "$work/fast" >/dev/null || fail "live 250 --record"
stated=$(od -An -tu1 -j242 -N1 "$work/fast/Signal1.dat" | xargs)
shift=$(od -An -td2 -j244 -N2 "$work/fast/Signal1.dat" | xargs)
[ "$stated $shift" = "1 16" ] || fail "the fast channel's head states '$stated $shift', wanted '1 16'"

# Usage on --help and on a wrong argument, and nothing written.
rc=0; "$probe" --help >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "--help exited $rc"
rc=0; "$probe" live 250 10 --record "$work/none" --bogus >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "a wrong argument exited $rc"
[ ! -e "$work/none" ] || fail "a wrong argument wrote a recording"
rc=0; "$probe" settime 60000 3 33 71 101 >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "a step not dividing 1000 exited $rc"

[ "$failures" -eq 0 ] || exit 1
echo "channel-probe: all checks passed"
