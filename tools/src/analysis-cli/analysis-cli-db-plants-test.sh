#!/usr/bin/env bash
# The databases of a data root shared by a group (folders and files
# group-writable): a member puts a FIFO, a folder, a device, a symbolic link
# or a second name (a hard link to another study's database) where the
# system, a personal or an analysis database or its journal lies. Root's
# runs answer at once (a hang is ended and failed), name the file and why,
# and go on with what they can: the case list without that case, an error
# for the step that needs it. No other study's database changes, and once the
# plant is gone the study is written as before. delete-case names what stands
# in the system database's place. Run as root, the member is
# nobody of the group nogroup (setpriv); else this user plants itself.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-db-plants-test: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen

out=$("$makestudy" --root "$dir/root" --model J8 --hours 0.05 --seed 11 --cases 3 --default-analysis)
mapfile -t guids < <(printf '%s\n' "$out" | sed -n 's/^guid=//p')
mapfile -t records < <(printf '%s\n' "$out" | sed -n 's/^record=//p')
sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
a=${guids[0]}
b=${guids[1]}
c=${guids[2]}
as_other=()
as_root=false
if [ "$(id -u)" = 0 ]; then
  as_root=true
  chmod 0711 "$dir"
  chgrp -R nogroup "$dir/root"
  chmod -R g+rwX "$dir/root"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
member() { "${as_other[@]}" "$@"; }

# The other studies' files, their databases among them.
others() { (cd "$dir/root" && find "${records[@]:1}" -type f -exec sha1sum {} + | sort); }
listed() { cut -d'|' -f1 "$dir/$1.out" | tr '\n' ' '; }
# Runs analysis-cli as root; a hang is ended (the time only ends a hang) and fails the test.
run() { # NAME COMMAND [OPTIONS...]
  local name=$1
  shift
  set +e
  timeout 60 "$cli" "$@" --root "$dir/root" >"$dir/$name.out" 2>"$dir/$name.err"
  echo $? >"$dir/$name.rc"
  set -e
  [ "$(cat "$dir/$name.rc")" != 124 ] || fail "$name: no answer, the run waits on the plant"
}
rc() { cat "$dir/$1.rc"; }
said() { # NAME WORDS
  grep -qF -- "$2" "$dir/$1.err" || fail "$1: \"$2\" is not said: $(cat "$dir/$1.err")"
}
add_event() { # NAME CASE
  run "$1" add-event --case "$2" --name Default --channel 6 --from 61000 --to 72000 --type 5 --sub 1
}
plant() { # KIND PATH [TARGET]
  case $1 in
    fifo) member mkfifo "$2" ;;
    folder) member mkdir "$2" ;;
    device) mknod "$2" c 1 3 ;;
    link) member ln -s "$3" "$2" ;;
    second-name)
      member mv "$2" "$2.kept"
      member ln "$3" "$2"
      ;;
  esac
}
unplant() { # KIND PATH
  rm -rf "$2"
  [ "$1" != second-name ] || mv "$2.kept" "$2"
}

personal_a="${records[0]}/PersonalDB"
analysis_a="${records[0]}/Default/SingleAnalysis"
analysis_b="${records[1]}/Default/SingleAnalysis"
not_fifo="is not a plain file (a FIFO)"
before=$(others)

# The system database's journal: no case can be listed or opened, and the
# file is named.
plant fifo "$sysdb-journal"
run list cases
[ "$(rc list)" = 1 ] && [ ! -s "$dir/list.out" ] || fail "list: a FIFO journal of the system database is taken"
said list "analysis-cli: $sysdb-journal $not_fifo"
run save workspace-save --case "$a" --name Default --workspace W1
[ "$(rc save)" = 1 ] || fail "save: exits $(rc save)"
said save "$sysdb-journal $not_fifo"
unplant fifo "$sysdb-journal"
echo "a FIFO as the system database's journal: refused by name"

# The system database itself: delete-case names what stands in its place, on
# its own line.
mv "$sysdb" "$dir/SysDB.kept"
for kind in fifo folder link; do
  plant $kind "$sysdb" "$dir/nowhere"
  run delete delete-case --guid "$a"
  [ "$(rc delete)" = 1 ] || fail "delete-case with a $kind as the system database: exits $(rc delete)"
  case $kind in
    fifo) why=$not_fifo ;;
    folder) why="is not a plain file (a folder)" ;;
    link) why="is a symbolic link, which is not followed" ;;
  esac
  said delete "analysis-cli: refused: $sysdb $why; nothing deleted"
  ! grep -v '^analysis-cli: ' "$dir/delete.err" | grep -q . || fail "delete-case: a raw line: $(cat "$dir/delete.err")"
  unplant $kind "$sysdb"
done
mv "$dir/SysDB.kept" "$sysdb"
echo "a FIFO, a folder or a dangling link as the system database: delete-case names it"

# A case's personal database or its journal: the list goes on without that
# case, and the case is not opened.
for kind in fifo folder device; do
  $as_root || [ $kind != device ] || {
    echo "note: a device is not tried (needs root)"
    continue
  }
  for place in "$personal_a-journal" "$personal_a"; do
    [ $kind = fifo ] || [ "$place" = "$personal_a" ] || continue
    [ "$place" = "$personal_a" ] && mv "$personal_a" "$dir/PersonalDB.kept"
    plant $kind "$place"
    why="is not a plain file (a ${kind/fifo/FIFO})"
    run list cases
    [ "$(rc list)" = 0 ] && [ "$(listed list)" = "$b $c " ] ||
      fail "list with a $kind as $place: exit $(rc list), listed $(listed list): $(cat "$dir/list.err")"
    said list "analysis-cli: case $a is not listed: $place $why"
    run auto auto --case "$a" --name Default --job spo2
    [ "$(rc auto)" = 1 ] || fail "auto with a $kind as $place: exits $(rc auto)"
    said auto "refused: case $a: $place $why"
    unplant $kind "$place"
    [ "$place" = "$personal_a" ] && mv "$dir/PersonalDB.kept" "$personal_a"
    echo "a $kind as $(basename "$place"): the case is left out of the list, named"
  done
done

# The analysis database or its journal: that step fails naming the file, the
# case stays listed and another study's database keeps every byte.
check_analysis() { # KIND PLACE WHY [TARGET]
  plant "$1" "$2" "${4:-}"
  add_event edit "$a"
  [ "$(rc edit)" = 1 ] || fail "add-event with a $1 as $2: exits $(rc edit)"
  said edit "refused: analysis Default: $2 $3"
  run list cases
  [ "$(rc list)" = 0 ] && [ "$(listed list)" = "$a $b $c " ] || fail "list with a $1 as $2: $(cat "$dir/list.err")"
  [ "$(others)" = "$before" ] || fail "a $1 as $2: another study changed: $(diff <(echo "$before") <(others))"
  unplant "$1" "$2"
  echo "a $1 as $(basename "$2"): the step is refused by name, no other study changed"
}
check_analysis fifo "$analysis_a-journal" "$not_fifo"
check_analysis folder "$analysis_a-journal" "is not a plain file (a folder)"
if $as_root; then
  check_analysis device "$analysis_a-journal" "is not a plain file (a device)"
fi
check_analysis second-name "$analysis_a" "has more than one name (a hard link)" "$analysis_b"
check_analysis link "$analysis_a-journal" "is a symbolic link, which is not followed" "$analysis_b"

# Every plant gone: the event goes into the study's own database.
add_event edit "$a"
[ "$(rc edit)" = 0 ] || fail "add-event after the plants: $(cat "$dir/edit.err")"
[ "$(sqlite3 "$analysis_a" "select count(*) from EventsLogTable where StartTime = 61000")" = 1 ] ||
  fail "the event is not in the study's database"
[ "$(others)" = "$before" ] || fail "another study changed"
echo "analysis-cli-db-plants-test: ok"
