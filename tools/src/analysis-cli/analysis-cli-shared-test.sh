#!/usr/bin/env bash
# Deleting a case in a data root shared by the users of a lab (one group,
# folders and databases group-writable), as a second user of the group: each
# layout ends with the case gone whole, or refused before anything is removed,
# with every file and row kept, the case listed and what stays named on a
# line of the tool's own (no raw log line on the terminal). Layouts: every
# folder shared; a file held open; the first user's analysis folder, and
# another user's folder further down; a name beginning with a dot; the record
# folder root sticky; a sticky recording folder holding another user's file;
# an immutable file; a bind mount and a read-only mount in the case. Then the
# first user deletes the case the second could not. Run as root, the second
# user is nobody of the group nogroup (setpriv) and every layout is tried;
# else only those this user can make (its own read-only folder stands for
# another user's), the rest are named as not tried.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
cleanup() {
  chattr -R -i -a "$dir" 2>/dev/null || true
  chmod -R u+rwX "$dir" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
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
