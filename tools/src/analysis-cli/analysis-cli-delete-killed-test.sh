#!/usr/bin/env bash
# A case deletion that nothing splits. delete-case is run under strace, which
# kills it just before one of the calls by which it changes the disk or the
# system database: a spread of every such call of one deletion's trace (at
# least 24, at most 32), shuffled. After the next case list the case is either listed
# with every file as it was, or gone with nothing of it left on disk, and
# deleting a listed one again deletes it whole. Then: a deletion while
# another program reads the system database (rollback journal: refused after
# the busy time-out with nothing moved, also when killed while it waits;
# write-ahead log: deleted), and a removal that fails after the commit (as
# when a file appears meanwhile): never "deleted", the case no longer listed,
# what stayed named, and removed by the next case list or deletion. Last, a
# data folder moved or copied elsewhere, its rows naming the old place, with
# a deletion killed between its move and its commit: the next case list puts
# the case back whole, as in a data folder in place.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The key that signs this user's deletion marks is the test's own.
export XDG_CONFIG_HOME="$dir/config"
fail() { echo "analysis-cli-delete-killed-test: $*"; exit 1; }
command -v strace >/dev/null || fail "strace is missing (scripts/install-deps installs it)"
root="$dir/root"
# LeakSanitizer (of a sanitised build) cannot run under ptrace: traced runs go without it.
traced() { ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace "$@"; }
listed() { "$cli" cases --root "$root" 2>"$dir/cases.err" | cut -d'|' -f1; }
tree() { (cd "$1" && find . -printf '%p %y %s %m\n' | sort); }
sysdb_rows() { sqlite3 "$sysdb" "SELECT count(*) FROM PatientBasicInfo WHERE GUID = '$guid'"; }
left_of_case() { find "$root" -name "*${guid}*" ! -name '*.log'; }

out=$("$makestudy" --root "$root" --model J8 --hours 0.05 --seed 7 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
data=$(dirname "$record")
[ "$(listed)" = "$guid" ] || fail "the new case is not listed: $(cat "$dir/cases.err")"
before=$(tree "$record")
files=$(find "$record" -type f | wc -l)
cp -a "$root" "$dir/template"
restore() { rm -rf "$root" && cp -a "$dir/template" "$root"; }

# After a stopped deletion and the next case list: listed whole, or gone whole.
whole_or_gone() { # WHAT
  local now
  now=$(listed)
  if [ "$now" = "$guid" ]; then
    [ "$(tree "$record")" = "$before" ] ||
      fail "$1: listed, but its files changed: $(diff <(echo "$before") <(tree "$record") || true)"
    [ -z "$(find "$data" -maxdepth 1 -name ".${guid}.deleting-*")" ] || fail "$1: listed, and a folder lies aside"
    [ "$(sysdb_rows)" = 1 ] || fail "$1: listed without its row"
    result=listed
  elif [ -z "$now" ]; then
    [ -z "$(left_of_case)" ] || fail "$1: not listed, but left on disk: $(left_of_case)"
    [ "$(sysdb_rows)" = 0 ] || fail "$1: not listed, but its row stayed"
    [ "$(sqlite3 "$sysdb" "SELECT count(*) FROM sqlite_master WHERE name = 'CaseDeletion'")" = 0 ] ||
      [ "$(sqlite3 "$sysdb" "SELECT count(*) FROM CaseDeletion")" = 0 ] || fail "$1: a deletion is still noted"
    result=gone
  else
    fail "$1: the case list shows $now"
  fi
  ! grep -q . "$dir/cases.err" || ! grep -v '^message: \|^  ' "$dir/cases.err" | grep -q . ||
    fail "$1: the case list wrote raw lines: $(cat "$dir/cases.err")"
}

# Deletes the case again, whole: printed, and nothing of it left.
delete_again() { # WHAT
  "$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err" ||
    fail "$1: deleting again: $(cat "$dir/err")"
  [ "$(cat "$dir/out")" = "deleted=$guid" ] || fail "$1: deleting again printed $(cat "$dir/out")"
  whole_or_gone "$1, deleted again"
  [ $result = gone ] || fail "$1: deleted again, still listed"
}

# One deletion's calls that change something, "SYSCALL K" (K-th of its kind).
restore
calls='renameat2,renameat,rename,unlink,unlinkat,rmdir,fsync,fdatasync,pwrite64,write,ftruncate,flock,openat'
traced -qq -o "$dir/trace" -e trace="$calls" "$cli" delete-case --root "$root" --guid "$guid" >/dev/null ||
  fail "the traced deletion failed"
points=$(awk -v record="$record" -v data="$data" '
  { name = $1; sub(/\(.*/, "", name); count[name]++ }
  # Opens that make nothing are left out: only those creating a file count.
  name == "openat" && $0 !~ /O_CREAT/ { next }
  # From the deletion mark on (what precedes is the program starting up).
  index($0, "Deletion.lock") { started = 1 }
  started { print name, count[name] }' "$dir/trace")
total=$(printf '%s\n' "$points" | grep -c .)
[ "$total" -ge 24 ] || fail "only $total steps traced: $(cat "$dir/trace")"
picked=$(printf '%s\n' "$points" | awk -v n="$total" 'BEGIN { srand(17) } { print rand(), $0 }' | sort -n |
  cut -d' ' -f2- | head -n 32)
declare -A outcomes=()
tries=0
while read -r call k; do
  restore
  set +e
  # In a shell of its own, which tells of the kill on no terminal.
  (traced -qq -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$k" \
    "$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err") 2>/dev/null
  status=$?
  set -e
  [ $status = 0 ] || [ $status = 137 ] || fail "killed at $call #$k: exit $status: $(cat "$dir/err")"
  whole_or_gone "killed at $call #$k"
  outcomes[$result]=$((${outcomes[$result]:-0} + 1))
  [ $result = gone ] || delete_again "killed at $call #$k"
  tries=$((tries + 1))
done <<<"$picked"
[ "$tries" -ge 24 ] || fail "only $tries kills tried"
[ "${outcomes[listed]:-0}" -ge 3 ] && [ "${outcomes[gone]:-0}" -ge 3 ] ||
  fail "the kills did not reach both sides of the commit: listed ${outcomes[listed]:-0}, gone ${outcomes[gone]:-0}"
echo "killed at $tries of $total steps: listed whole ${outcomes[listed]}, gone whole ${outcomes[gone]} ($files files)"

# Another program reads the system database (rollback journal): the deletion
# waits for the lock before anything moves, and gives up whole.
reader() { # MODE
  restore
  [ "$1" = wal ] && sqlite3 "$sysdb" "PRAGMA journal_mode=WAL" >/dev/null
  coproc holder { sqlite3 "$sysdb"; }
  # Kept: bash forgets the coprocess's PID once it has ended.
  holder_pid=$holder_PID
  echo "BEGIN; SELECT 'held' FROM PatientBasicInfo LIMIT 1;" >&"${holder[1]}"
  read -r held <&"${holder[0]}"
  [ "$held" = held ] || fail "the system database could not be read for the test"
}
release() {
  eval "exec ${holder[1]}>&-"
  wait "$holder_pid" 2>/dev/null || true
}
reader delete
set +e
"$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err"
status=$?
set -e
release
[ $status = 1 ] || fail "a deletion beside a reader: exit $status: $(cat "$dir/out" "$dir/err")"
grep -q "^analysis-cli: failed: nothing was deleted: the system database .* is locked by another program" "$dir/err" ||
  fail "a deletion beside a reader: $(cat "$dir/err")"
whole_or_gone "a deletion beside a reader"
[ $result = listed ] || fail "a deletion beside a reader deleted the case"
echo "beside a reader: refused whole: $(cat "$dir/err")"

reader delete
"$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err" &
deleter=$!
# Its mark is made before it waits for the database.
while [ ! -e "$record/Deletion.lock" ] && kill -0 $deleter 2>/dev/null; do sleep 0.02; done
[ -e "$record/Deletion.lock" ] || fail "the deletion beside a reader ended without waiting: $(cat "$dir/err")"
kill -KILL $deleter
wait $deleter 2>/dev/null || true
release
whole_or_gone "a deletion killed while it waits for a reader"
[ $result = listed ] || fail "a deletion killed while it waits for a reader deleted the case"
echo "beside a reader, killed while waiting: listed whole"

reader wal
"$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err" ||
  fail "a deletion beside a reader of a write-ahead log: $(cat "$dir/err")"
release
whole_or_gone "a deletion beside a reader of a write-ahead log"
[ $result = gone ] || fail "a deletion beside a reader of a write-ahead log left the case"
echo "beside a reader of a write-ahead log: deleted"

# A removal that fails after the commit (the third removal of an entry
# refused, as when a file appears in a folder meanwhile): the deletion says
# what stayed, not that it deleted; the next case list, or the next deletion,
# removes it.
for next in list delete; do
  restore
  set +e
  traced -qq -o /dev/null -e trace=unlink,unlinkat,rmdir -e inject=unlink,unlinkat,rmdir:error=ENOTEMPTY:when=3 \
    "$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err"
  status=$?
  set -e
  [ $status = 1 ] || fail "a failed removal: exit $status: $(cat "$dir/out" "$dir/err")"
  [ ! -s "$dir/out" ] || fail "a failed removal printed $(cat "$dir/out")"
  grep -q "^analysis-cli: failed: the case is no longer listed, but its record folder cannot be removed completely" \
    "$dir/err" || fail "a failed removal: $(cat "$dir/err")"
  grep -q "what stays lies in $data/.${guid}.deleting-" "$dir/err" || fail "a failed removal: $(cat "$dir/err")"
  [ -n "$(find "$data" -maxdepth 1 -name ".${guid}.deleting-*")" ] || fail "a failed removal left nothing aside"
  if [ $next = delete ]; then
    delete_again "a failed removal"
  else
    whole_or_gone "a failed removal, then the next list"
    [ $result = gone ] || fail "a failed removal put the case back in the list"
  fi
  echo "a removal failing after the commit: not listed, named, removed at the next $next"
done
# A data folder moved (its old place gone) or copied (the original still
# there), its rows naming the old place: a deletion killed once its folder is
# aside, before its commit, is put back by the next case list of that folder.
for how in moved copied; do
  restore
  moved="$dir/elsewhere"
  rm -rf "$moved"
  if [ $how = moved ]; then mv "$root" "$moved"; else cp -a "$root" "$moved"; fi
  mdata=$moved${data#"$root"}
  set +e
  # The commit's first sync of its journal follows the move at once.
  (traced -qq -o /dev/null -e trace=fdatasync -e inject=fdatasync:signal=KILL:when=1 \
    "$cli" delete-case --root "$moved" --guid "$guid" >"$dir/out" 2>"$dir/err") 2>/dev/null
  status=$?
  set -e
  [ $status = 137 ] || fail "$how: the deletion was not killed: exit $status: $(cat "$dir/err")"
  [ -n "$(find "$mdata" -maxdepth 1 -name ".${guid}.deleting-*")" ] ||
    fail "$how: the kill did not fall between the move and the commit"
  now=$("$cli" cases --root "$moved" 2>"$dir/cases.err" | cut -d'|' -f1)
  [ "$now" = "$guid" ] || fail "$how: the case list shows '$now': $(cat "$dir/cases.err")"
  [ "$(tree "$mdata/$guid")" = "$before" ] ||
    fail "$how: listed, but its files changed: $(diff <(echo "$before") <(tree "$mdata/$guid") || true)"
  [ -z "$(find "$mdata" -maxdepth 1 -name ".${guid}.deleting-*")" ] || fail "$how: a folder still lies aside"
  [ $how = moved ] || [ "$(tree "$record")" = "$before" ] || fail "$how: the original changed"
  rm -rf "$moved"
  echo "a data folder $how elsewhere, killed between the move and the commit: listed whole"
done
echo "analysis-cli-delete-killed-test: ok"
