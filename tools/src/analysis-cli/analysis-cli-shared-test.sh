#!/usr/bin/env bash
# Deleting a case in a data root shared by the users of a lab (one group,
# folders and databases group-writable), as a second user of the group: each
# layout ends with the case gone whole, or refused before anything is removed,
# with every file and row kept, the case listed and what stays named on a
# line of the tool's own (no raw log line on the terminal). Layouts: every
# folder shared; a file held open; the first user's analysis folder, and
# another user's folder further down; a name beginning with a dot; the record
# folder root sticky; a sticky recording folder holding another user's file;
# an immutable file; a bind mount and a read-only mount in the case; a system
# database the second user may not change, and one another program keeps
# locked; a file a running writer still writes. Then the first user deletes
# the case the second could not. What a writer killed halfway left (an EDF
# export, with PLUGIN-HOST given) goes with the case, and at the study's open.
# Run as root, the second
# user is nobody of the group nogroup (setpriv) and every layout is tried;
# else only those this user can make (its own read-only folder stands for
# another user's), the rest are named as not tried.
set -euo pipefail
cli=$1
makestudy=$2
pluginhost=${3:-}
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
cleanup() {
  chattr -R -i -a "$dir" 2>/dev/null || true
  chmod -R u+rwX "$dir" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# The key that signs this user's deletion marks is the test's own.
export XDG_CONFIG_HOME="$dir/config"
fail() { echo "analysis-cli-shared-test: $*"; exit 1; }
listed() { "$cli" cases --root "$1" | cut -d'|' -f1; }
tree() { (cd "$1" && find . -printf '%p %s\n' | sort); }
# The system database's rows and the cloud transfer rows, as one line.
rows() {
  local db
  db=$(find "$1" -name SysDB -type f | head -1)
  sqlite3 "$db" "select (select count(*) from PatientBasicInfo) || ' ' ||
    (select count(*) from DownloadPatientFile) || ' ' || (select count(*) from UploadPatientFile)"
}
as_root=false
[ "$(id -u)" = 0 ] && as_root=true
as_other=()
if $as_root; then
  chmod 0711 "$dir"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
can_mount=false
$as_root && unshare -m true 2>/dev/null && can_mount=true

# A case of its own for a layout: sets root, guid, record and data (the data
# root holding the record folder), shared with the group when run as root.
fresh() { # NAME
  root="$dir/$1"
  local out
  out=$("$makestudy" --root "$root" --model J8 --hours 0.05 --seed 7 --default-analysis)
  guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
  sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
  record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
  data=$(dirname "$record")
  if $as_root; then
    chgrp -R nogroup "$root"
    chmod -R g+rwX "$root"
  fi
}

# Runs delete-case as the second user (with PREFIX... before it, e.g. a mount
# namespace); output in $dir/out and $dir/err, the exit code in $status.
delete() { # PREFIX...
  set +e
  "$@" "${as_other[@]}" "$cli" delete-case --root "$root" --guid "$guid" >"$dir/out" 2>"$dir/err"
  status=$?
  set -e
}

# Only the tool's own lines reach the terminal: no log entry's time, thread or function.
own_lines_only() { # LAYOUT
  if grep -v '^analysis-cli: ' "$dir/err" | grep -q .; then
    fail "$1: a raw line on standard error: $(cat "$dir/err")"
  fi
}

refused() { # LAYOUT NAMED PREFIX...
  local layout=$1 named=$2 before rows_before
  shift 2
  before=$(tree "$record")
  rows_before=$(rows "$root")
  delete "$@"
  [ $status = 1 ] || fail "$layout: exit $status: $(cat "$dir/out" "$dir/err")"
  own_lines_only "$layout"
  grep -q "^analysis-cli: failed: its record folder cannot be removed completely, so nothing was deleted: " \
    "$dir/err" || fail "$layout: the refusal: $(cat "$dir/err")"
  grep -qF "$named" "$dir/err" || fail "$layout: \"$named\" is not named: $(cat "$dir/err")"
  [ ! -s "$dir/out" ] || fail "$layout: the refused deletion printed $(cat "$dir/out")"
  [ "$(listed "$root")" = "$guid" ] || fail "$layout: the case is no longer listed"
  [ "$(tree "$record")" = "$before" ] ||
    fail "$layout: the refused deletion removed files: $(diff <(echo "$before") <(tree "$record"))"
  [ "$(rows "$root")" = "$rows_before" ] || fail "$layout: the case's row is gone"
  echo "$layout: refused, nothing removed: $(sed 's/.*nothing was deleted: //' "$dir/err")"
}

deleted() { # LAYOUT PREFIX...
  local layout=$1
  shift
  delete "$@"
  [ $status = 0 ] || fail "$layout: the case was not deleted: $(cat "$dir/err")"
  [ "$(cat "$dir/out")" = "deleted=$guid" ] || fail "$layout: printed $(cat "$dir/out")"
  [ ! -s "$dir/err" ] || fail "$layout: standard error: $(cat "$dir/err")"
  [ ! -e "$record" ] || fail "$layout: the deleted case's folder stayed: $(tree "$record")"
  [ -z "$(listed "$root")" ] || fail "$layout: the deleted case is still listed"
  echo "$layout: deleted whole"
}

not_tried() { echo "note: $1 is not tried ($2)"; }

if $as_root; then
  fresh shared
  deleted "every folder shared with the group"
else
  not_tried "every folder shared with the group" "another user needs root"
fi

fresh held-open
exec 3<"$record/PC_RawData/Signal.time"
deleted "a file held open"
exec 3<&-

fresh first-users-analysis
# The first user's second analysis: its folder is that user's, 0755.
"$cli" new-analysis --root "$root" --case "$guid" --name Second >/dev/null
if $as_root; then
  [ "$(stat -c %U:%a "$record/Second")" = root:755 ] ||
    fail "the first user's analysis folder: $(stat -c %U:%a "$record/Second")"
else
  chmod 0555 "$record/Second"
fi
refused "the first user's analysis folder" "what lies in Second cannot be removed (Permission denied)"
[ -s "$record/Second/SingleAnalysis" ] && [ -s "$record/PersonalDB" ] && [ -s "$record/PC_RawData/Signal.time" ] ||
  fail "a file of the study is gone"
$as_root || chmod 0755 "$record/Second"
# The first user (the folder's owner) deletes it: folder and rows go.
"$cli" delete-case --root "$root" --guid "$guid" >/dev/null || fail "the first user cannot delete the case"
[ ! -e "$record" ] || fail "the deleted case's folder stayed"
[ -z "$(listed "$root")" ] || fail "the deleted case is still listed"
echo "the first user deleted it whole"

fresh dot-entry
: >"$record/.nfs0001"
refused "a name beginning with a dot" ".nfs0001 (a name beginning with a dot is kept)"

if $as_root; then
  fresh deeper
  mkdir -p "$record/Default/Reports/Pictures"
  echo png >"$record/Default/Reports/Pictures/trend.png"
  refused "another user's folder further down" "what lies in Default/Reports/Pictures cannot be removed"

  # The record folder root of a lab: 1775 and the first user's.
  fresh sticky-records
  chmod 1775 "$data"
  refused "the record folder root sticky" \
    "the folder cannot be removed from its parent folder (another user's, in a folder with the sticky bit)"

  fresh sticky-recording
  chown nobody "$record"/PC_RawData/*
  chmod 1777 "$record/PC_RawData"
  echo "the first user's" >"$record/PC_RawData/Notes.txt"
  refused "a sticky recording folder with another user's file" \
    "PC_RawData/Notes.txt cannot be removed (another user's, in a folder with the sticky bit)"

  fresh immutable
  if chattr +i "$record/PC_RawData/Signal.time" 2>/dev/null; then
    refused "an immutable file" "PC_RawData/Signal.time cannot be removed (immutable)"
    chattr -i "$record/PC_RawData/Signal.time"
  else
    not_tried "an immutable file" "this file system keeps no immutable flag"
  fi
else
  not_tried "another user's files, sticky folders and the immutable flag" "they need root"
fi

# Refused whole because of its rows or a file being written: the case listed
# with every file and row, NAMED on the tool's own line.
kept_whole() { # LAYOUT NAMED BEFORE ROWS_BEFORE
  [ $status = 1 ] || fail "$1: exit $status: $(cat "$dir/out" "$dir/err")"
  own_lines_only "$1"
  grep -qF "$2" "$dir/err" || fail "$1: \"$2\" is not named: $(cat "$dir/err")"
  [ "$(listed "$root")" = "$guid" ] || fail "$1: the case is no longer listed"
  [ "$(tree "$record")" = "$3" ] || fail "$1: files changed: $(diff <(echo "$3") <(tree "$record"))"
  [ "$(rows "$root")" = "$4" ] || fail "$1: the case's rows changed"
  [ "$(ls -A "$data")" = "$guid" ] || fail "$1: left in the data root: $(ls -A "$data")"
  echo "$1: refused, nothing removed: $(sed 's/^analysis-cli: failed: //' "$dir/err")"
}

if $as_root; then
  # A data root made with the usual umask: the system database is the first user's, 0644.
  fresh read-only-sysdb
  chmod 0644 "$sysdb"
  before=$(tree "$record") rows_before=$(rows "$root")
  delete
  kept_whole "a system database the second user may not change" \
    "failed: nothing was deleted: the system database $sysdb is read-only for you" \
    "$before" "$rows_before"
else
  not_tried "a system database the second user may not change" "another user needs root"
fi

# Another program holds the system database locked while the case is deleted.
fresh locked-sysdb
before=$(tree "$record") rows_before=$(rows "$root")
coproc holder { sqlite3 "$sysdb"; }
# Kept: bash forgets the coprocess's PID once it has ended.
holder_pid=$holder_PID
echo "BEGIN EXCLUSIVE; SELECT 'held';" >&"${holder[1]}"
read -r held <&"${holder[0]}"
[ "$held" = held ] || fail "the system database could not be locked for the test"
delete
eval "exec ${holder[1]}>&-"
wait "$holder_pid" 2>/dev/null || true
kept_whole "a system database another program keeps locked" "$sysdb is locked by another program" \
  "$before" "$rows_before"
deleted "the same case once the lock is gone"

# A partial file whose writer still runs (a process holding its lock).
fresh being-written
partial="$record/Default/.night.edf.partial-Held01"
(
  exec 9>"$partial"
  flock -x 9
  : >"$dir/held"
  exec sleep 600
) &
writer=$!
while [ ! -e "$dir/held" ]; do sleep 0.05; done
before=$(tree "$record") rows_before=$(rows "$root")
delete
kill "$writer"
wait "$writer" 2>/dev/null || true
rm -f "$dir/held"
kept_whole "a file a running writer still writes" \
  "being written by a running program, so nothing was deleted: Default/.night.edf.partial-Held01" \
  "$before" "$rows_before"
deleted "the same case once its writer is gone"

# An EDF export killed halfway: its output's pipe is kept small and read no
# further once its partial file is there, so the export stops in the middle
# for sure, however fast the machine; then it is killed.
killed_export() { # RECORDING TARGET
  python3 - "$pluginhost" "$1" "$2" <<'PY'
import fcntl, os, signal, subprocess, sys
host, recording, target = sys.argv[1:4]
folder, name = os.path.split(target)
read_end, write_end = os.pipe()
fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ
export = subprocess.Popen([host, "edf-export", recording, target], stdout=write_end,
                          stderr=subprocess.DEVNULL)
os.close(write_end)
while not any(f.startswith("." + name + ".partial-") for f in os.listdir(folder)):
    if not os.read(read_end, 256):
        sys.exit("the export ended before its partial file was seen")
export.send_signal(signal.SIGKILL)
export.wait()
if os.path.exists(target):
    sys.exit("the export finished before it was killed")
PY
}

if [ -n "$pluginhost" ]; then
  for step in delete open; do
    root="$dir/killed-$step"
    out=$("$makestudy" --root "$root" --model J8 --hours 16 --seed 7 --default-analysis)
    guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
    record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
    data=$(dirname "$record")
    killed_export "$record/PC_RawData" "$record/Default/night.edf" || fail "the export could not be killed halfway"
    left=$(find "$record" -name '.night.edf.partial-*')
    [ -n "$left" ] || fail "the killed export left nothing to try"
    if $as_root; then
      chgrp -R nogroup "$root"
      chmod -R g+rwX "$root"
    fi
    if [ $step = delete ]; then
      deleted "an EDF export killed halfway"
      [ -z "$(ls -A "$data")" ] || fail "left in the data root: $(ls -A "$data")"
    else
      "$cli" open-analysis --root "$root" --case "$guid" --name Default >/dev/null ||
        fail "the study with a killed export's leftover does not open"
      [ ! -e "$left" ] || fail "the study's open left the killed export's partial file"
      echo "an EDF export killed halfway: its partial file gone at the study's open"
    fi
  done
else
  not_tried "an EDF export killed halfway" "no plugin-host given"
fi

if $can_mount; then
  fresh bind-mount
  refused "a bind mount on the recording folder" "PC_RawData cannot be removed (a mount point)" \
    unshare -m sh -c 'mount --make-rprivate / && mount --bind "$1" "$1" && shift && exec "$@"' sh \
    "$record/PC_RawData"

  # The record folder on a read-only mount, a lock file left in it.
  fresh read-only
  : >"$record/Recording.lock"
  refused "the record folder on a read-only mount" \
    "what lies in the folder cannot be removed (Read-only file system)" \
    unshare -m sh -c 'mount --make-rprivate / && mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
      shift && exec "$@"' sh "$record"
  grep -qF "the folder cannot be removed (a mount point)" "$dir/err" ||
    fail "the read-only mount is not named as a mount point: $(cat "$dir/err")"
else
  not_tried "mounts in the case" "no mount namespace here"
fi
echo "analysis-cli-shared-test: ok"
