#!/usr/bin/env bash
# Records through the video panel against the fake camera, checks the clip
# with ffprobe, plays it back in the panel with a relative seek and checks the
# fake camera alone (tools/sim/camera).
#   video-probe-test.sh VIDEO_PROBE CAMERA_SIM
set -euo pipefail
probe=$1
camera=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
duration() { ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$1"; }
# near A B TOLERANCE: |A - B| <= TOLERANCE
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

"$probe" --help | grep -q '^usage: video-probe' || fail "--help prints no usage"
rc=0; "$probe" record "$work/x.rmvb" --seconds zero >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "a bad --seconds exited $rc"
[ ! -e "$work/x.rmvb" ] || fail "a usage error wrote a file"

# record: the panel's calls in their order, the password never shown
clip=$work/Ann-2026-03-04.rmvb
"$probe" record "$clip" --seconds 2 --password 'Pa55-word' >"$work/calls" 2>"$work/err" ||
  fail "record failed: $(cat "$work/err")"
expected="Init()
SetConnectTime(2000, 3)
SetReconnect(5000, 1)
Login(192.168.1.64, 8000, admin, ***)
RealPlay(0, channel 1, link 0, window, blocked)
SaveRealData(0, $clip)
StopSaveRealData(0)
StopRealPlay(0)
Logout(0)
Cleanup()"
[ "$(cat "$work/calls")" = "$expected" ] || fail "call log differs: $(cat "$work/calls")"
! grep -q 'Pa55-word' "$work/calls" "$work/err" || fail "the password was printed"
near "$(duration "$clip")" 2.0 0.3 || fail "the recording lasts $(duration "$clip") s, wanted 2"

# play: played time after the start, and after a relative seek of one second
shot=$work/play.png
"$probe" play "$clip" --seek 1000 --relative --screenshot "$shot" >"$work/played" 2>"$work/err" ||
  fail "play failed: $(cat "$work/err")"
mapfile -t times < <(sed -n 's/^played \([0-9]*\)$/\1/p' "$work/played")
if [ "${#times[@]}" -eq 2 ]; then
  [ "${times[0]}" -gt 0 ] || fail "the played time did not advance"
  near "${times[1]}" "$((times[0] + 1000))" 40 || fail "the seek landed at ${times[1]}, wanted ${times[0]} + 1000"
else
  fail "play printed '$(cat "$work/played")'"
fi
[ "$(head -c8 "$shot" | xxd -p)" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG"
rc=0; "$probe" play "$work/missing.rmvb" >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "a missing file exited $rc"

# the fake camera alone
"$camera" record "$work/sim.rmvb" --seconds 1 --password 'Other-pw' >"$work/sim-calls" ||
  fail "camera-sim failed"
grep -qx 'Login(192.168.1.64, 8000, admin, \*\*\*)' "$work/sim-calls" || fail "camera-sim did not log in"
! grep -q 'Other-pw' "$work/sim-calls" || fail "camera-sim printed the password"
near "$(duration "$work/sim.rmvb")" 1.0 0.3 || fail "camera-sim's clip lasts $(duration "$work/sim.rmvb") s"

[ "$failures" -eq 0 ] || exit 1
echo "video-probe: all checks passed"
