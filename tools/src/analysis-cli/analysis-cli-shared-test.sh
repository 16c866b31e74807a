#!/usr/bin/env bash
# Deleting a case in a data root shared by the users of a lab (one group,
# folders and databases group-writable): a second user deletes a case whose
# record folder holds the first user's second analysis (its folder the first
# user's, 0755); the deletion fails before anything is removed, names what
# stays, and the case stays listed with every file; the first user then
# deletes it whole. The same with the record folder on a read-only mount
# holding a left lock file (where a mount namespace can be made). Run as
# root, the second user is nobody of the group nogroup; else the analysis
# folder is read-only for this user.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'chmod -R u+rwX "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-shared-test: $*"; exit 1; }
listed() { "$cli" cases --root "$1" | cut -d'|' -f1; }
tree() { (cd "$1" && find . | sort); }

out=$("$makestudy" --root "$dir/root" --model J8 --hours 0.05 --seed 7 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
as_other=()
if [ "$(id -u)" = 0 ]; then
  chmod 0711 "$dir"
  chgrp -R nogroup "$dir/root"
  chmod -R g+rwX "$dir/root"
  "$cli" new-analysis --root "$dir/root" --case "$guid" --name Second >/dev/null
  [ "$(stat -c %U:%a "$record/Second")" = root:755 ] || fail "the first user's analysis folder: $(stat -c %U:%a "$record/Second")"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
  "$cli" new-analysis --root "$dir/root" --case "$guid" --name Second >/dev/null
  chmod 0555 "$record/Second"
fi
before=$(tree "$record")
set +e
"${as_other[@]}" "$cli" delete-case --root "$dir/root" --guid "$guid" >"$dir/delete.out" 2>"$dir/delete.err"
status=$?
set -e
[ $status != 0 ] || fail "the second user's deletion exits 0: $(cat "$dir/delete.out")"
grep -q "its record folder cannot be removed completely, so nothing was deleted: what lies in Second cannot be removed (Permission denied)" \
  "$dir/delete.err" || fail "the refusal does not name what stays: $(cat "$dir/delete.err")"
[ ! -s "$dir/delete.out" ] || fail "the refused deletion printed $(cat "$dir/delete.out")"
[ "$(listed "$dir/root")" = "$guid" ] || fail "the case is no longer listed"
[ "$(tree "$record")" = "$before" ] || fail "the refused deletion removed files: $(diff <(echo "$before") <(tree "$record"))"
[ -s "$record/Second/SingleAnalysis" ] && [ -s "$record/PersonalDB" ] && [ -s "$record/PC_RawData/Signal.time" ] ||
  fail "a file of the study is gone"
[ "$(id -u)" = 0 ] || chmod 0755 "$record/Second"
# The first user (the folder's owner) deletes it: folder and rows go.
"$cli" delete-case --root "$dir/root" --guid "$guid" >/dev/null || fail "the first user cannot delete the case"
[ ! -e "$record" ] || fail "the deleted case's folder stayed"
[ -z "$(listed "$dir/root")" ] || fail "the deleted case is still listed"

# The record folder on a read-only mount, a lock file left in it.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  out=$("$makestudy" --root "$dir/ro" --model J8 --hours 0.05 --seed 8)
  guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
  record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
  : >"$record/Recording.lock"
  before=$(tree "$record")
  set +e
  unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' sh "$record" \
    "$cli" delete-case --root "$dir/ro" --guid "$guid" >"$dir/ro.out" 2>"$dir/ro.err"
  status=$?
  set -e
  [ $status != 0 ] || fail "a record folder on a read-only mount was deleted"
  grep -q "what lies in the folder cannot be removed (Read-only file system)" "$dir/ro.err" ||
    fail "the read-only mount is not named: $(cat "$dir/ro.err")"
  [ "$(listed "$dir/ro")" = "$guid" ] || fail "the case on a read-only mount is no longer listed"
  [ "$(tree "$record")" = "$before" ] || fail "files of the case on a read-only mount are gone"
else
  echo "note: the read-only mount is not tried (no mount namespace here)"
fi
echo "analysis-cli-shared-test: ok"
