#!/usr/bin/env bash
# Outside check of analysis-cli events-txt on a make-study night with its
# known events: the file starts with FF FE, every line after iconv has the
# padded, TAB-ended fields and CR LF, the rows are the analysis's events, a
# second export replaces the first, an empty list gives the header only, a
# 30-character label pushes the next field, and a file that cannot be
# written gives the error and leaves no file.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'chmod -R u+w "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-events-test: $*"; exit 1; }
for tool in iconv xxd sqlite3; do
  command -v "$tool" >/dev/null || fail "the tool '$tool' is missing (scripts/install-deps)"
done

out=$("$makestudy" --root "$dir/root" --model J8Pro --hours 0.2 --seed 11 --default-analysis --import-truth)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
db=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
export_to() { "$cli" events-txt --root "$dir/root" --case "$guid" --name Default "$@"; }
# The lines of an export as UTF-8 without the byte-order mark.
lines() { iconv -f UTF-16LE -t UTF-8 "$1" | sed '1s/^\xEF\xBB\xBF//'; }

# Without FILE the pane's own place: Events.txt in the analysis folder.
msg=$(export_to) || fail "export failed"
own="$(dirname "$db")/Events.txt"
[ -f "$own" ] || fail "no $own"
grep -qF "$own" <<<"$msg" || fail "message without the path: $msg"

file=$dir/Events.txt
export_to "$file" >/dev/null || fail "export to FILE failed"
[ "$(head -c2 "$file" | xxd -p)" = fffe ] || fail "no byte-order mark: $(head -c2 "$file" | xxd -p)"
cmp -s "$file" "$own" || fail "the two exports differ"
events=$(sqlite3 "$db" "SELECT COUNT(*) FROM EventsLogTable WHERE EventsLog_EventTypeNum IN
  (SELECT DISTINCT EventType_Number FROM EventTypeToEventSubtype)")
[ "$events" -gt 0 ] || fail "the night has no events"
[ "$(lines "$file" | wc -l)" = $((events + 1)) ] || fail "rows: $(lines "$file" | wc -l) for $events events"
row=$'^ .{10,}\t.{16,}\t.{24,}\t.{14,}\t.{14,}\t.{14,}\t\r$'
bad=$(lines "$file" | grep -cvE "$row" || true)
[ "$bad" = 0 ] || fail "$bad lines out of format: $(lines "$file" | grep -vE "$row" | head -2 | cat -A)"
grep -q $'^ Epoch     \tStage           \tEvent                   \t' <<<"$(lines "$file" | head -1)" ||
  fail "header: $(lines "$file" | head -1)"
grep -qE $'\t[0-9]{2}:[0-9]{2}:[0-9]{2} *\t[0-9]+:[0-9]+:[0-9]+\\.[0-9] *\t' <<<"$(lines "$file" | sed 1d)" ||
  fail "no clock time and duration: $(lines "$file" | sed -n 2p)"

# A 30-character label is written whole and pushes the next tab to the right.
label=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123
first=$(sqlite3 "$db" "SELECT EventsLog_EventTypeNum || ' ' || EventsLog_EventSubtypeNum FROM EventsLogTable LIMIT 1")
sqlite3 "$db" "UPDATE EventTypeToEventSubtype SET EventType_SubtypeLabel = '$label'
  WHERE EventType_Number = ${first% *} AND EventType_SubtypeNumber = ${first#* }"
export_to "$file" >/dev/null || fail "second export failed"
grep -qE $'\t'"$label"$'\t[0-9]{2}:' <<<"$(lines "$file")" || fail "long label: $(lines "$file" | grep -m1 "$label" | cat -A)"
# ... and that second export replaced the first.
[ "$(lines "$file" | wc -l)" = $((events + 1)) ] || fail "the second export did not replace the first"

# No events: the mark and the header only.
sqlite3 "$db" "DELETE FROM EventsLogTable"
export_to "$file" >/dev/null || fail "empty export failed"
[ "$(lines "$file" | wc -l)" = 1 ] || fail "an empty list wrote rows"
header=$(lines "$file")
[ "$(stat -c %s "$file")" = $((2 + 2 * (${#header} + 1))) ] || fail "empty export size $(stat -c %s "$file")"

# A file that cannot be written: the error names it, nothing is left.
rc=0
export_to "$dir/missing/Events.txt" >/dev/null 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] || fail "a missing folder: exit $rc"
grep -qF "$dir/missing/Events.txt" "$dir/err" || fail "the error does not name the file: $(cat "$dir/err")"
[ ! -e "$dir/missing" ] || fail "a folder was made"
mkdir -p "$dir/taken/Events.txt"
rc=0
export_to "$dir/taken/Events.txt" >/dev/null 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] || fail "a folder in the file's place: exit $rc"
[ "$(ls -A "$dir/taken")" = Events.txt ] || fail "a failed export left files: $(ls -A "$dir/taken")"
# A folder that takes no file. Root writes anywhere: as root the export runs
# as another user, who may read the study but write nowhere in it.
run=()
if [ "$(id -u)" -eq 0 ]; then
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod -R a+rX "$dir"
fi
mkdir -p "$dir/ro" && chmod 555 "$dir/ro"
rc=0
"${run[@]}" "$cli" events-txt --root "$dir/root" --case "$guid" --name Default "$dir/ro/Events.txt" \
  >/dev/null 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] || fail "a read-only folder: exit $rc ($(cat "$dir/err"))"
grep -qF "$dir/ro/Events.txt" "$dir/err" || fail "the error does not name the file: $(cat "$dir/err")"
[ -z "$(ls -A "$dir/ro")" ] || fail "a read-only folder got files: $(ls -A "$dir/ro")"
echo "analysis-cli-events-test: ok"
