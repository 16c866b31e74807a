#!/usr/bin/env bash
# A member of a shared data root (group-writable, as a lab shares it) against
# root's case list and root's deletion: nothing outside the data folder
# changes, whatever the member names, plants, holds or swaps.
#  - A folder named as one a deletion set aside, filled with files named like
#    a victim's and holding one of root's own files as its mark: the case
#    list removes nothing of it and tells it.
#  - The member swaps the folder being removed for a link to a root-only
#    folder outside, and a folder in it for a link to another, at a
#    different point of the removal each time: while root's case list
#    finishes a deletion root left unfinished, and while root deletes a case.
#  - A folder beside a listed case, named as one set aside, its mark held by
#    the member: the case stays listed, the folder is named with its holder.
#  - The lock of the case's analysis held: the deletion is refused, named.
# Runs as root (the member is nobody of the group nogroup, through setpriv).
set -euo pipefail
cli=$1
makestudy=$2
name=analysis-cli-delete-swap-test
skip() { echo "$name: skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "another user of the data root needs root"
command -v setpriv >/dev/null || skip "setpriv is missing"
# The system's own, which every user may run (a user's python3 may lie in root's home).
py=/usr/bin/python3
[ -x "$py" ] || skip "$py is missing"
command -v flock >/dev/null || skip "flock is missing"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 0711 "$dir"
fail() { echo "$name: $*"; exit 1; }
export XDG_CONFIG_HOME="$dir/config"
member=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
tries=${SWAP_TRIES:-20}
# Where the member and the test tell each other what happened.
talk="$dir/talk"
mkdir -m 0777 "$talk"

# Root's files outside the data folder, named as a case's are.
victim="$dir/victim"
mkdir -m 0700 "$victim" "$victim/inner"
for i in $(seq 1 20); do echo "root's note $i" >"$victim/notes$i.txt"; done
echo "root's database" >"$victim/PersonalDB"
echo "root's inner database" >"$victim/inner/PersonalDB"
victim_state() { (cd "$victim" && find . -printf '%p %y %s %m %U\n' | sort && find . -type f -exec sha1sum {} + | sort); }
victim_before=$(victim_state)
unchanged() { # WHAT
  [ "$(victim_state)" = "$victim_before" ] ||
    fail "$1: root's files outside the data folder changed: $(diff <(echo "$victim_before") <(victim_state) || true)"
}

out=$("$makestudy" --root "$dir/template" --model J8 --cases 2 --hours 0.05 --seed 3 --default-analysis)
mapfile -t guids < <(printf '%s\n' "$out" | sed -n 's/^guid=//p')
first_record=$(printf '%s\n' "$out" | sed -n 's/^record=//p' | head -1)
[ ${#guids[@]} = 2 ] || fail "make-study made ${#guids[@]} cases: $out"
a=${guids[0]} b=${guids[1]}
data_rel=${first_record#"$dir/template/"}
data_rel=$(dirname "$data_rel")
sysdb_rel=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
sysdb_rel=${sysdb_rel#"$dir/template/"}
chgrp -R nogroup "$dir/template"
chmod -R g+rwX "$dir/template"
root="$dir/root"
data="$root/$data_rel"
restore() { rm -rf "$root" && cp -a "$dir/template" "$root"; }
tree() { (cd "$1" && find . -printf '%p %y %s\n' | sort); }
listed() { "$cli" cases --root "$root" 2>"$dir/cases.err" | cut -d'|' -f1 | sort | tr '\n' ' '; }
both="$(printf '%s\n' "$a" "$b" | sort | tr '\n' ' ')"

# The member's hand: python3 as nobody, so that it can wait for a point of
# the removal and swap at once.
as_member() { "${member[@]}" "$py" - "$@"; }
# Waits until the process PID, started in the background, said it is ready.
wait_ready() { # PID WHAT
  while [ ! -e "$talk/ready" ]; do
    kill -0 "$1" 2>/dev/null || fail "$2"
    sleep 0.01
  done
}

# The deletion's key made once, so that every run below takes the same steps.
restore
"$cli" delete-case --root "$root" --guid "$b" >/dev/null || fail "a first deletion failed"

# 1. A folder named as one set aside, for a case nobody has, filled as a
#    victim's, its mark one of root's own files moved in by the member.
restore
fake_guid="{5EED0BAD-0000-4000-8000-00000000BAD0}"
fake="$data/.${fake_guid}.deleting-Zzzzzz"
as_member "$fake" "$data/$a" <<'EOF'
import os, sys
fake, record = sys.argv[1], sys.argv[2]
os.makedirs(os.path.join(fake, "junk"))
for i in range(3000):
    open(os.path.join(fake, "junk", "f%04d" % i), "w").close()
for i in range(1, 21):
    open(os.path.join(fake, "notes%d.txt" % i), "w").close()
open(os.path.join(fake, "PersonalDB"), "w").close()
# One of root's own files of the study, of one name, becomes the mark.
os.rename(os.path.join(record, "PC_RawData", "Signal.time"), os.path.join(fake, "Deletion.lock"))
EOF
[ "$(stat -c %U "$fake/Deletion.lock")" = root ] || fail "the planted mark is not root's"
fake_before=$(tree "$fake")
[ "$(listed)" = "$both" ] || fail "a planted folder aside: the list shows $(listed): $(cat "$dir/cases.err")"
[ "$(tree "$fake")" = "$fake_before" ] || fail "a planted folder aside: root's case list removed files of it"
grep -q "ANALYSIS_CASE_DELETIONS_UNFINISHED" "$dir/cases.err" && grep -qF ".${fake_guid}.deleting-Zzzzzz" "$dir/cases.err" &&
  grep -q "holds no proof that a deletion of yours set it aside" "$dir/cases.err" ||
  fail "a planted folder aside is not told: $(cat "$dir/cases.err")"
unchanged "a planted folder aside"
echo "a folder planted aside with root's file as its mark: nothing removed, told"

# The member, ready before root starts: waits until the removal has taken
# the entry TRIGGER of FOLDER (or FOLDER, when it is a pattern, appears and
# then loses it), then swaps a folder in it and the folder itself for links
# into the victim. Says what it did in $talk/swapped.
swapper() { # PATTERN TRIGGER
  rm -f "$talk/ready" "$talk/swapped" "$talk/stop"
  as_member "$1" "$2" "$victim" "$talk/ready" "$talk/swapped" "$talk/stop" <<'EOF' &
import glob, os, sys
pattern, trigger, victim, ready, report, stop = sys.argv[1:7]
open(ready, "w").close()
folder = None
# Until root's command has ended.
while not os.path.exists(stop):
    found = glob.glob(pattern)
    if found and not os.path.exists(os.path.join(found[0], trigger)):
        folder = found[0]
        break
if folder is None:
    open(report, "w").write("never\n")
    sys.exit(0)
done = []
try:
    os.rename(os.path.join(folder, "Default"), os.path.join(folder, "Default.was"))
    os.symlink(os.path.join(victim, "inner"), os.path.join(folder, "Default"))
    done.append("Default")
except OSError as e:
    done.append("Default: %s" % e.strerror)
try:
    os.rename(folder, folder + ".was")
    os.symlink(victim, folder)
    done.append("the folder")
except OSError as e:
    done.append("the folder: %s" % e.strerror)
open(report, "w").write("; ".join(done) + "\n")
EOF
  swapper_pid=$!
  wait_ready $swapper_pid "the member's swapper did not start"
}

# The member fills FOLDER with files for the removal to take, and names the
# TRY-th of them in the order the removal meets them (the folder's own order).
fill() { # FOLDER TRY
  as_member "$1" "$2" "$tries" <<'EOF'
import os, sys
folder, attempt, tries = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(os.path.join(folder, "Default", "junk"), exist_ok=True)
for i in range(1000):
    open(os.path.join(folder, "f%04d" % i), "w").close()
    open(os.path.join(folder, "Default", "junk", "g%04d" % i), "w").close()
names = [n for n in os.listdir(folder) if n.startswith("f")]
print(names[(attempt * len(names)) // (tries + 1)])
EOF
}

# 2. Root's case list finishes a deletion of root's that stopped with its
#    folder aside (its first removal refused); the member swaps meanwhile.
count=0 swaps=0
while [ $count -lt "$tries" ]; do
  restore
  set +e
  strace -qq -o /dev/null -e trace=unlinkat -e inject=unlinkat:error=EPERM:when=1 \
    "$cli" delete-case --root "$root" --guid "$a" >/dev/null 2>"$dir/delete.err"
  set -e
  aside=$(find "$data" -maxdepth 1 -name ".${a}.deleting-*" | head -1)
  [ -n "$aside" ] || fail "the stopped deletion left nothing aside: $(cat "$dir/delete.err")"
  trigger=$(fill "$aside" $count)
  swapper "$data/.${a}.deleting-??????" "$trigger"
  "$cli" cases --root "$root" >"$dir/cases.out" 2>"$dir/cases.err" || fail "the case list failed: $(cat "$dir/cases.err")"
  : >"$talk/stop"
  wait $swapper_pid || true
  grep -q "the folder$" "$talk/swapped" && swaps=$((swaps + 1))
  unchanged "a swap during root's case list (try $count, after $trigger: $(cat "$talk/swapped"))"
  [ "$(cut -d'|' -f1 "$dir/cases.out")" = "$b" ] || fail "the case list shows $(cut -d'|' -f1 "$dir/cases.out")"
  count=$((count + 1))
done
[ $swaps -ge $((tries / 4)) ] || fail "the member swapped the folder during root's case list only $swaps times"
echo "root's case list raced $count times, the folder swapped for a link $swaps times: nothing outside changed"

# 3. Root deletes a case; the member swaps its folder set aside meanwhile.
count=0 swaps=0
while [ $count -lt "$tries" ]; do
  restore
  trigger=$(fill "$data/$a" $count)
  swapper "$data/.${a}.deleting-??????" "$trigger"
  set +e
  "$cli" delete-case --root "$root" --guid "$a" >"$dir/delete.out" 2>"$dir/delete.err"
  status=$?
  set -e
  : >"$talk/stop"
  wait $swapper_pid || true
  grep -q "the folder$" "$talk/swapped" && swaps=$((swaps + 1))
  unchanged "a swap during root's deletion (try $count, after $trigger: $(cat "$talk/swapped"), exit $status)"
  [ $status = 0 ] || grep -q "^analysis-cli: failed: the case is no longer listed" "$dir/delete.err" ||
    fail "a swap during root's deletion: $(cat "$dir/delete.err")"
  # The rows tell what the list would show; each try's list costs a program start.
  [ "$(sqlite3 "$root/$sysdb_rel" "SELECT GUID FROM PatientBasicInfo")" = "$b" ] ||
    fail "after a swap during root's deletion the rows are $(sqlite3 "$root/$sysdb_rel" "SELECT GUID FROM PatientBasicInfo")"
  count=$((count + 1))
done
[ $swaps -ge $((tries / 4)) ] || fail "the member swapped the folder during root's deletion only $swaps times"
echo "root's deletion raced $count times, the folder swapped for a link $swaps times: nothing outside changed"

# 4. A folder beside a listed case, named as one set aside, its mark held by
#    the member: the case stays listed and the folder is named with its holder.
restore
held="$data/.${a}.deleting-Ffffff"
rm -f "$talk/ready"
as_member "$held" "$talk/ready" <<'EOF' &
import fcntl, os, sys, time
folder, ready = sys.argv[1], sys.argv[2]
os.makedirs(folder)
fd = os.open(os.path.join(folder, "Deletion.lock"), os.O_CREAT | os.O_RDWR, 0o644)
fcntl.flock(fd, fcntl.LOCK_EX)
open(ready, "w").close()
while os.path.exists(ready):
    time.sleep(0.05)
EOF
holder=$!
wait_ready $holder "the member could not hold a mark"
record_before=$(tree "$data/$a")
now=$(listed)
rm -f "$talk/ready"
wait $holder || true
[ "$now" = "$both" ] || fail "a held mark beside a listed case: the list shows $now: $(cat "$dir/cases.err")"
grep -qF ".${a}.deleting-Ffffff" "$dir/cases.err" && grep -q "is held by process [0-9]* (python3) of user nobody" "$dir/cases.err" ||
  fail "a held mark beside a listed case is not named with its holder: $(cat "$dir/cases.err")"
[ "$(tree "$data/$a")" = "$record_before" ] || fail "a held mark beside a listed case: the case's files changed"
echo "a member's held mark beside a listed case: the case listed, the folder named: $(grep -m1 Ffffff "$dir/cases.err")"

# 5. The case's analysis running (its lock held): the deletion is refused.
restore
lock="$data/$a/Default/AutoAnalysis.lock"
rm -f "$talk/ready"
flock "$lock" -c "touch '$talk/ready'; while [ -e '$talk/ready' ]; do sleep 0.05; done" &
runner=$!
wait_ready $runner "the analysis's lock could not be held"
record_before=$(tree "$data/$a")
set +e
"$cli" delete-case --root "$root" --guid "$a" >"$dir/delete.out" 2>"$dir/delete.err"
status=$?
set -e
rm -f "$talk/ready"
wait $runner || true
[ $status = 1 ] || fail "a deletion while the analysis runs: exit $status: $(cat "$dir/delete.out" "$dir/delete.err")"
grep -q "^analysis-cli: failed: its automatic analysis runs: $lock is held by process [0-9]* (flock) of user root; nothing deleted" \
  "$dir/delete.err" || fail "a deletion while the analysis runs: $(cat "$dir/delete.err")"
[ "$(tree "$data/$a")" = "$record_before" ] || fail "a deletion while the analysis runs removed files"
[ "$(listed)" = "$both" ] || fail "a deletion while the analysis runs: the list shows $(listed)"
echo "the analysis's lock held: $(cat "$dir/delete.err")"
echo "$name: ok"
