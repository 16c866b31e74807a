#!/usr/bin/env bash
# The report tools on a night being recorded (its Recording.lock held, as the
# acquisition holds it): report-pdf, report-word, report-stats and
# report-dialog each refuse it in words, write no report and leave the
# analysis and personal databases as they were (sha1); a lock file this user
# cannot read is refused as such. Once the night has ended (its holder gone,
# the file left as a killed acquisition leaves it) the same study is prepared
# and reported; with its recording folder removed, the refusal names that
# folder.
set -euo pipefail
word=$1
pdf=$2
stats=$3
dialog=$4
study=$5
templates=$6
work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$study" "$work/s" --model J8Pro --hours 0.05 --seed 4 >"$work/made"
db=$(sed -n 's/^analysisdb=//p' "$work/made")
personal=$(sed -n 's/^personaldb=//p' "$work/made")
[ -f "$db" ] && [ -f "$personal" ] || fail "make-study: $(cat "$work/made")"
lock="$work/s/Recording.lock"
sums() { sha1sum "$db" "$personal" | cut -d' ' -f1 | tr '\n' ' '; }
# Each tool once; its exit status in $work/NAME.rc, what it said in $work/NAME.err.
run_all() {
  local name
  for name in pdf word stats dialog; do
    set +e
    case $name in
      pdf) timeout 120 "$pdf" --study "$work/s" --out "$work/out-pdf" ;;
      word) timeout 120 "$word" --study "$work/s" --template "$templates/all-markers.docx" --out "$work/out-word" ;;
      stats) timeout 120 "$stats" --study "$work/s" all ;;
      dialog) timeout 120 "$dialog" --study "$work/s" --screenshot "$work/out-dialog.png" ;;
    esac >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.rc"
    set -e
  done
}
refused_all() {
  local name
  for name in pdf word stats dialog; do
    [ "$(cat "$work/$name.rc")" = 1 ] || fail "report-$name exits $(cat "$work/$name.rc"): $(cat "$work/$name.err")"
    grep -q "$1" "$work/$name.err" || fail "report-$name does not say why: $(cat "$work/$name.err")"
  done
  [ ! -e "$work/out-pdf" ] && [ ! -e "$work/out-word" ] && [ ! -e "$work/out-dialog.png" ] ||
    fail "a report of the refused night was written"
  [ "$(sums)" = "$before" ] || fail "a report tool changed the study's databases"
}

before=$(sums)
python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "a")
fcntl.flock(f, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(600)' "$lock" >"$work/holder.out" &
holder=$!
for _ in $(seq 1200); do grep -q held "$work/holder.out" && break; sleep 0.05; done
grep -q held "$work/holder.out" || fail "the lock was not taken"
run_all
refused_all "refused: the study $work/s is being recorded"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=

# A lock file this user cannot read (another user's, mode 0600; run as root,
# this user is nobody): told as what it is, not as a night being recorded.
as_other=()
if [ "$(id -u)" = 0 ]; then
  chmod 0755 "$work"
  chmod 0600 "$lock"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
  chmod 0 "$lock"
fi
set +e
"${as_other[@]}" "$stats" --study "$work/s" all >"$work/unreadable.out" 2>"$work/unreadable.err"
rc=$?
set -e
[ $rc = 1 ] || fail "an unreadable lock: report-stats exits $rc: $(cat "$work/unreadable.err")"
grep -qF "refused: the study $work/s is not reported: $lock cannot be read (Permission denied): whether the night is being recorded cannot be told" \
  "$work/unreadable.err" || fail "an unreadable lock is not told as such: $(cat "$work/unreadable.err")"
[ "$(sums)" = "$before" ] || fail "a refused report changed the study's databases"
chmod 0644 "$lock"

# Ended: the same study is prepared and reported.
"$stats" --study "$work/s" summary >"$work/ended.out" 2>&1 || fail "the ended night: $(cat "$work/ended.out")"
[ "$(sums)" != "$before" ] || fail "the ended night was not prepared: the refusals above prove nothing"

# Its recording folder removed: the refusal names the folder the study records into.
rm -rf "$work/s/PC_RawData"
set +e
"$stats" --study "$work/s" summary >/dev/null 2>"$work/gone.err"
rc=$?
set -e
[ $rc = 1 ] && grep -q "$work/s/PC_RawData" "$work/gone.err" && ! grep -q SD_RawData "$work/gone.err" ||
  fail "a removed recording folder: exit $rc, $(cat "$work/gone.err")"
echo ok
