#!/usr/bin/env bash
# Packing a study for an upload in a data root shared by a lab's group
# (folders group-writable): a member plants, in the study's folder, a link to
# a file only root may read, a link to root's own folder, a FIFO, a second
# name of a root-only file (made while the kernel let anyone link what they
# cannot read: root's own link stands for it, the packer cannot tell them
# apart); root's `cloud-transfer pack` is refused each time naming the entry,
# within seconds, and no root-only content reaches the download folder. A
# partial file of the study is not packed; a link planted in the archive's
# place is replaced, not written through; the study as it is packs whole,
# its folders with their own modes. Run as root, the member is nobody of the
# group nogroup (setpriv); else this user plants as well (its own 0600 files
# stand for root's).
#   cloud-transfer-pack-links-test.sh CLOUD_TRANSFER MAKE_STUDY
set -euo pipefail
tool=$1
makestudy=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "cloud-transfer-pack-links-test: $*" >&2; exit 1; }

member=()
if [ "$(id -u)" = 0 ]; then
  chmod 0711 "$dir"
  member=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
out=$("$makestudy" --root "$dir/root" --model J8 --hours 0.05 --seed 7 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
guid=${guid#\{}
guid=${guid%\}}
record=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
sysdb=$(printf '%s\n' "$out" | sed -n 's/^sysdb=//p')
records=$(dirname "$record")
down="$dir/root/Download"
mkdir -p "$down"
if [ ${#member[@]} -gt 0 ]; then
  chgrp -R nogroup "$dir/root"
  chmod -R g+rwX "$dir/root"
fi
archive="$down/{$guid}.7z"
# Root's own, outside the data root: a file and a folder no one else may read.
mkdir -p "$dir/secret/folder"
echo ROOT-ONLY-FILE >"$dir/secret/file"
echo ROOT-ONLY-FOLDER >"$dir/secret/folder/inner.txt"
echo must-stay >"$dir/secret/victim"
chmod 600 "$dir/secret/file" "$dir/secret/folder/inner.txt" "$dir/secret/victim"
chmod 700 "$dir/secret/folder"

# Packs the study afresh (no archive, no upload row): output in $dir/out and
# $dir/err, the exit code in $status.
pack() {
  rm -f "$archive"
  sqlite3 "$sysdb" "delete from UploadPatientFile"
  set +e
  timeout 120 "$tool" pack --sysdb "$sysdb" --records "$records" --download-dir "$down" --guid "$guid" \
    >"$dir/out" 2>"$dir/err"
  status=$?
  set -e
  [ "$status" != 124 ] || fail "the packing hung"
}
# No root-only content anywhere in the download folder, archives listed.
nothing_of_root() { # WHAT
  if grep -rqa ROOT-ONLY "$down"; then fail "$1: root-only content in $(grep -rla ROOT-ONLY "$down")"; fi
  for a in "$down"/*.7z; do
    [ -e "$a" ] || continue
    if 7zz l -slt "$a" | grep -q -e inner.txt -e '^Path = .*/more'; then fail "$1: the archive lists root's"; fi
    if 7zz x -so "$a" 2>/dev/null | grep -qa ROOT-ONLY; then fail "$1: the archive holds root's"; fi
  done
}
# The study's plain files as 7-Zip lists them, partial files left out.
study_files() {
  (cd "$records" && find "{$guid}" -type f ! -name '.*.partial-??????' | sort)
}
archive_files() {
  7zz l -slt "$archive" | sed -n 's/^Path = //p' | grep -vxF "$archive" | while read -r p; do
    [ -d "$records/$p" ] || printf '%s\n' "$p"
  done | sort
}

# Each folder as "PATH MODE": the study's, and the archive's as 7-Zip lists it.
study_folders() {
  (cd "$records" && find "{$guid}" -type d -printf '%p %M\n' | sort)
}
archive_folders() {
  7zz l -slt "$archive" | awk '/^Path = /{p=substr($0,8)} /^Attributes = D /{print p, $4}' | sort
}

pack
[ "$status" = 0 ] || fail "the study as made: $status $(cat "$dir/err")"
7zz t "$archive" >/dev/null || fail "7zz t"
[ "$(archive_files)" = "$(study_files)" ] || fail "the archive's files: $(archive_files)"
[ "$(archive_folders)" = "$(study_folders)" ] ||
  fail "the archive's folders are not the study's: $(archive_folders) against $(study_folders)"
echo "the study packs: $(study_files | wc -l) files, its folders $(study_folders | cut -d' ' -f2 | sort -u | tr '\n' ' ')"

refused() { # WHAT ENTRY [RULE]
  local rule=${3:-only plain files and folders are packed}
  pack
  [ "$status" != 0 ] || fail "$1: packed"
  grep -qF "\"{$guid}/$2\" is $1; $rule" "$dir/err" ||
    fail "$1: the refusal does not name the entry: $(cat "$dir/err")"
  [ ! -e "$archive" ] || fail "$1: an archive was left"
  [ -z "$(ls -A "$down")" ] || fail "$1: the download folder holds $(ls -A "$down")"
  nothing_of_root "$1"
  echo "$1 refused: $(grep -m1 -o "Packing .*" "$dir/err")"
}

"${member[@]}" ln -s "$dir/secret/file" "$record/notes.txt"
refused "a symbolic link" notes.txt
"${member[@]}" rm "$record/notes.txt"

"${member[@]}" ln -s "$dir/secret/folder" "$record/more"
refused "a symbolic link" more
"${member[@]}" rm "$record/more"

"${member[@]}" mkfifo "$record/PC_RawData/pipe"
refused "a FIFO" PC_RawData/pipe
"${member[@]}" rm "$record/PC_RawData/pipe"

# A second name of root's own file, as a member makes one while the kernel
# lets anyone link what they cannot read (fs.protected_hardlinks 0).
ln "$dir/secret/file" "$record/PC_RawData/Copy.dat"
refused "a file with 2 names" PC_RawData/Copy.dat "only plain files of one name and folders are packed"
rm "$record/PC_RawData/Copy.dat"

# A writer's leftover beside a file of the study is left out; the member's
# link in the archive's place is replaced, root's file behind it kept.
"${member[@]}" sh -c "echo half > '$record/.notes.txt.partial-Ab12Cd'"
rm -f "$archive"
"${member[@]}" ln -s "$dir/secret/victim" "$archive"
sqlite3 "$sysdb" "delete from UploadPatientFile"
set +e
timeout 120 "$tool" pack --sysdb "$sysdb" --records "$records" --download-dir "$down" --guid "$guid" \
  >"$dir/out" 2>"$dir/err"
status=$?
set -e
[ "$status" = 0 ] || fail "with a partial file: $status $(cat "$dir/err")"
[ "$(cat "$dir/secret/victim")" = must-stay ] || fail "the archive was written through the member's link"
[ -f "$archive" ] && [ ! -L "$archive" ] || fail "the archive is not a plain file in its place"
if 7zz l -slt "$archive" | grep -q 'partial-'; then fail "the partial file was packed"; fi
[ "$(archive_files)" = "$(study_files)" ] || fail "with a partial file, the archive's files: $(archive_files)"
nothing_of_root "with a partial file"
echo "a partial file is left out; a link in the archive's place is replaced"
echo ok
