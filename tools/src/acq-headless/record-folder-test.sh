#!/usr/bin/env bash
# A night recorded into a data root shared by a group, where a member
# (nobody of group nogroup) put something in the night's place before root
# records it: a link to a folder of root's holding a left Recording.lock, a
# PC_RawData link in the night's folder, a FIFO, a file. For each, as
# acq-headless records the recorder's GUID: nothing behind the link or in the
# planted entry changes (listing and sha1 before and after), the message
# names what was found and where the night went, and the night is recorded in
# a new folder beside it. The four nights run at once.
# Usage: record-folder-test.sh BIN_DIR
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test-common.sh"
command -v setpriv >/dev/null && [ "$(id -u)" = 0 ] || { echo "note: needs root and setpriv; skipped"; exit 0; }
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

# NAME KIND: the member's plant in the night's place in root NAME.
cases="link samples-link fifo file"
declare -A guid port acq
for name in $cases; do
  cp -a "$work/template" "$work/$name"
  data="$work/$name/documents/Kestrov Files/RecordData"
  g=$(python3 -c 'import uuid; print(str(uuid.uuid4()).upper())')
  guid[$name]=$g
  place="$data/{$g}"
  case $name in
    link) "${member[@]}" ln -s "$behind" "$place" ;;
    samples-link)
      mkdir "$place" && chgrp nogroup "$place" && chmod 2775 "$place"
      "${member[@]}" ln -s "$behind" "$place/PC_RawData" ;;
    fifo) "${member[@]}" mkfifo "$place" ;;
    file) "${member[@]}" sh -c 'echo "a member'"'"'s file" >"$1"' sh "$place" ;;
  esac
  [ -e "$place" ] || [ -L "$place" ] || fail "$name: nothing planted"
  listing "$behind" >"$work/$name.behind-before"
  stat -c '%F %i %U %s' "$place" >"$work/$name.place-before"
done

ports=($(free_port 4))
i=0
for name in $cases; do
  port[$name]=${ports[$i]}
  i=$((i + 1))
  "$bin/acq-headless" --out "$work/$name" --model j8pro --recorder-port "${port[$name]}" --seconds 6 \
    --start-timeout 30000 >"$work/$name.out" 2>"$work/$name.log" &
  acq[$name]=$!
done
for name in $cases; do
  for _ in $(seq 600); do grep -q listening "$work/$name.log" && break; sleep 0.05; done
  grep -q listening "$work/$name.log" || fail "$name: acq-headless does not listen"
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
    link | samples-link) why="is a symbolic link" ;;
    *) why="is not a folder" ;;
  esac
  grep "ALARM" "$work/$name.log" | grep -qF "$why" || fail "$name: the reason \"$why\" was not told"
  grep -qF "recorded beside {$g} in $(basename "$record")" "$work/$name.log" || fail "$name: no 'recorded beside'"
  listing "$behind" | cmp -s - "$work/$name.behind-before" || fail "$name: the folder behind the link changed"
  stat -c '%F %i %U %s' "$place" | cmp -s - "$work/$name.place-before" || fail "$name: the planted entry changed"
  [ "$name" != samples-link ] || [ "$(find "$place" -mindepth 1 -printf '%p %y\n')" = "$place/PC_RawData l" ] ||
    fail "$name: the member's folder changed: $(find "$place")"
  echo "$name: recorded beside in $(basename "$record"); $(grep '^recorder ' "$work/$name.out")"
done
echo "PASS"
