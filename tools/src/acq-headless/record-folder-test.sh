#!/usr/bin/env bash
# A night recorded into a data root shared by a group, where a member
# (nobody of group nogroup) put something in the night's place before root
# records it: a link to a folder of root's holding a left Recording.lock, a
# PC_RawData link in the night's folder, a FIFO, a file; or, inside root's
# own group-writable night folder, a FIFO as its Recording.lock, a
# Recording.lock the member holds locked, a FIFO as a signal file, a link or
# a file of the member's as its PersonalDB; or root's Recording.lock, left
# alone or by root's night of this recorder killed there, which the member
# holds under a shared lock (free to a look, which shares it, yet no night
# can take it). For each, as acq-headless records the recorder's GUID:
# nothing behind the link or in the planted entry changes (listing and sha1
# before and after), the one alarm names what was found, why, and where the
# night went, and the night is recorded in a new folder beside it and listed
# among the root's cases. The nights run at once.
# Usage: record-folder-test.sh BIN_DIR
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
# Without them no member plants anything: a skip (77), never a pass.
skip() { echo "record-folder: skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "a member of the data root needs root"
command -v setpriv >/dev/null || skip "setpriv is missing"
command -v flock >/dev/null || skip "flock is missing"
member=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)

"$bin/make-study" --root "$work/template" --cases 2 --hours 0.05 >/dev/null || fail "make-study"
chgrp -R nogroup "$work/template"
chmod -R g+rwX "$work/template"
chmod o+x "$work"

# Root's own folder, the target of the links: a night's lock left in it.
behind=$work/behind
mkdir -p "$behind/kept"
: >"$behind/Recording.lock"
echo "root's own" >"$behind/kept/notes.txt"
chmod 700 "$behind"

# What is there, links not followed: kind, owner, mode, sha1 of each file.
listing() {
  (cd "$1" && find . -printf '%p %y %u %m\n' | sort &&
    find . -type f -print0 | sort -z | xargs -0 -r sha1sum)
}

# Root's own night folder, group-writable as a umask-002 root makes it, with
# the samples folder when $2 is given.
root_folder() {
  mkdir "$1" && chgrp nogroup "$1" && chmod 2775 "$1"
  [ -z "${2:-}" ] || { mkdir "$1/$2" && chgrp nogroup "$1/$2" && chmod 2775 "$1/$2"; }
}

# The member holds file $1 under a shared lock: no child of its own, the
# holder is the job, ended with the script. Held once root can no longer
# take it, though a look, which shares it, still can.
hold_shared() {
  "${member[@]}" flock --shared --no-fork "$1" sleep 600 &
  for _ in $(seq 600); do flock -n "$1" true || break; sleep 0.05; done
  ! flock -n "$1" true || fail "the member does not hold $1"
  flock -n --shared "$1" true || fail "$1 is not held shared"
}

# Root's night of the recorder with GUID $2 in data root $work/$1, killed
# (SIGKILL) once its time index on the disk holds a second: its
# Recording.lock is left as a killed night leaves it, and the same recorder
# would continue it.
killed_night() {
  local name=$1 g=$2 pid rec killed_port
  local index="$work/$name/documents/Kestrov Files/RecordData/{$g}/PC_RawData/Signal.time"
  "$bin/acq-headless" --out "$work/$name" --model j8pro --recorder-port 0 --idle-exit 60000 \
    >"$work/$name-killed.out" 2>"$work/$name-killed.log" &
  pid=$!
  listen_ports "$work/$name-killed.log" "$name, the night to kill" killed_port
  "$bin/vy7-recorder" --model j8pro --speed 10 --duration 600 --guid "$g" --tcp "127.0.0.1:$killed_port" \
    >/dev/null 2>"$work/$name-killed-recorder.log" &
  rec=$!
  for _ in $(seq 1200); do [ "$(stat -c %s "$index" 2>/dev/null || echo 0)" -gt 512 ] && break; sleep 0.1; done
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  kill "$rec"
  wait "$rec" 2>/dev/null
  [ "$(stat -c %s "$index" 2>/dev/null || echo 0)" -gt 512 ] || fail "$name: the night to kill stored no second"
  [ -f "$(dirname "$(dirname "$index")")/Recording.lock" ] || fail "$name: the killed night left no lock file"
}

# NAME KIND: the member's plant in the night's place, or in root's night
# folder there, in root NAME.
cases="link samples-link fifo file lock-fifo lock-held signal-fifo db-link db-file lock-shared night-shared"
declare -A guid port acq
for name in $cases; do
  cp -a "$work/template" "$work/$name"
  data="$work/$name/documents/Kestrov Files/RecordData"
  g=$(tr a-f A-F </proc/sys/kernel/random/uuid)
  guid[$name]=$g
  place="$data/{$g}"
  case $name in
    link) "${member[@]}" ln -s "$behind" "$place" ;;
    samples-link) root_folder "$place" && "${member[@]}" ln -s "$behind" "$place/PC_RawData" ;;
    fifo) "${member[@]}" mkfifo "$place" ;;
    file) "${member[@]}" sh -c 'echo "a member'"'"'s file" >"$1"' sh "$place" ;;
    lock-fifo) root_folder "$place" && "${member[@]}" mkfifo "$place/Recording.lock" ;;
    lock-held)
      root_folder "$place"
      "${member[@]}" touch "$place/Recording.lock"
      # No child of its own: the holder is the job, ended with the script.
      "${member[@]}" flock --no-fork "$place/Recording.lock" sleep 600 &
      # Held once root can no longer take it.
      for _ in $(seq 600); do flock -n "$place/Recording.lock" true || break; sleep 0.05; done
      ! flock -n "$place/Recording.lock" true || fail "$name: the member does not hold the lock" ;;
    lock-shared) root_folder "$place" PC_RawData && : >"$place/Recording.lock" && hold_shared "$place/Recording.lock" ;;
    night-shared) killed_night "$name" "$g" && hold_shared "$place/Recording.lock" ;;
    signal-fifo) root_folder "$place" PC_RawData && "${member[@]}" mkfifo "$place/PC_RawData/Signal1.dat" ;;
    db-link) root_folder "$place" && "${member[@]}" ln -s "$behind/kept/notes.txt" "$place/PersonalDB" ;;
    db-file) root_folder "$place" && "${member[@]}" sh -c 'echo "a member'"'"'s rows" >"$1"' sh "$place/PersonalDB" ;;
  esac
  [ -e "$place" ] || [ -L "$place" ] || fail "$name: nothing planted"
  listing "$behind" >"$work/$name.behind-before"
  stat -c '%F %i %U %s' "$place" >"$work/$name.place-before"
  [ ! -d "$place" ] || [ -L "$place" ] || listing "$place" >"$work/$name.inside-before"
done

for name in $cases; do
  "$bin/acq-headless" --out "$work/$name" --model j8pro --recorder-port 0 --seconds 6 \
    --start-timeout 30000 >"$work/$name.out" 2>"$work/$name.log" &
  acq[$name]=$!
done
for name in $cases; do
  listen_ports "$work/$name.log" "$name" "port[$name]"
  "$bin/vy7-recorder" --model j8pro --speed 10 --duration 120 --guid "${guid[$name]}" \
    --tcp "127.0.0.1:${port[$name]}" >/dev/null 2>"$work/$name-recorder.log" &
done

for name in $cases; do
  wait "${acq[$name]}"
  rc=$?
  [ "$rc" = 0 ] || fail "$name: acq-headless exit $rc"
  g=${guid[$name]}
  data="$work/$name/documents/Kestrov Files/RecordData"
  place="$data/{$g}"
  record=$(sed -n 's/^record=//p' "$work/$name.out")
  [ -n "$record" ] && [ "$record" != "$place" ] || fail "$name: not recorded beside {$g}: record=$record"
  [ "$(dirname "$record")" = "$data" ] || fail "$name: $record is not beside $place"
  [ -d "$record/PC_RawData" ] && [ ! -L "$record/PC_RawData" ] && [ -f "$record/PC_RawData/Signal.time" ] ||
    fail "$name: no recording in $record"
  grep -qE '^recorder seconds=([3-9]|[1-9][0-9])' "$work/$name.out" || fail "$name: $(grep '^recorder ' "$work/$name.out")"
  grep -qF "ALARM The night's record folder is left as it is ($place" "$work/$name.log" ||
    fail "$name: the planted entry was not told"
  grep -qF "the night is recorded in $record" "$work/$name.log" || fail "$name: where the night went was not told"
  case $name in
    link) why="$place is a symbolic link" ;;
    samples-link) why="$place/PC_RawData is a symbolic link" ;;
    lock-fifo) why="$place/Recording.lock is no plain file (a FIFO)" ;;
    lock-held) why="$place/Recording.lock is held: the night is being recorded" ;;
    lock-shared | night-shared) why="$place/Recording.lock is held by another program under a shared lock" ;;
    signal-fifo) why="$place/PC_RawData/Signal1.dat is a FIFO, not a plain file" ;;
    db-link) why="$place/PersonalDB is a symbolic link, which is not followed" ;;
    db-file) why="$place/PersonalDB belongs to another user (uid $(id -u nobody))" ;;
    *) why="$place is not a folder" ;;
  esac
  grep "ALARM" "$work/$name.log" | grep -qF "$why" || fail "$name: the reason \"$why\" was not told"
  [ "$(grep -c ALARM "$work/$name.log")" = 1 ] || fail "$name: not told once"
  grep -qF "recorded beside {$g} in $(basename "$record")" "$work/$name.log" || fail "$name: no 'recorded beside'"
  listing "$behind" | cmp -s - "$work/$name.behind-before" || fail "$name: the folder behind the link changed"
  stat -c '%F %i %U %s' "$place" | cmp -s - "$work/$name.place-before" || fail "$name: the planted entry changed"
  [ "$name" != samples-link ] || [ "$(find "$place" -mindepth 1 -printf '%p %y\n')" = "$place/PC_RawData l" ] ||
    fail "$name: the member's folder changed: $(find "$place")"
  [ ! -f "$work/$name.inside-before" ] || listing "$place" | cmp -s - "$work/$name.inside-before" ||
    fail "$name: what root's night folder holds changed: $(find "$place" -printf '%p %y %u\n')"
  "$bin/analysis-cli" cases --root "$work/$name" | cut -d'|' -f1 | grep -qxF "$(basename "$record")" ||
    fail "$name: the night is not listed: $("$bin/analysis-cli" cases --root "$work/$name" 2>&1)"
  echo "$name: recorded beside in $(basename "$record"); $(grep '^recorder ' "$work/$name.out")"
done
echo "PASS"
