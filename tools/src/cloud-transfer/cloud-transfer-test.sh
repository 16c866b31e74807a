#!/usr/bin/env bash
# cloud-transfer on make-study's cloud case: the archive of a pack is whole
# (7zz t), holds exactly {GUID}, has the printed SHA-1 and size, and its row
# waits at -1; the same archive unpacked at another site is registered, a
# damaged one is not, nor one declaring more than the disk has free (refused
# from its listing: nothing unpacked, little memory taken).
#   cloud-transfer-test.sh CLOUD_TRANSFER MAKE_STUDY
set -euo pipefail
tool=$1
study=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "cloud-transfer-test: $*" >&2; exit 1; }
guid=0A1B2C3D-0000-4000-8000-000000000001
archive="$dir/down/{$guid}.7z"

"$study" "$dir/rec" --sysdb "$dir/SysDB" --guid "$guid" --analysis Auto --seconds 60 >/dev/null
out=$("$tool" pack --sysdb "$dir/SysDB" --records "$dir/rec" --download-dir "$dir/down" --guid "$guid")
grep -qx 'state=-1' <<<"$out" || fail "pack: $out"
sha1=$(printf '%s\n' "$out" | sed -n 's/^sha1=//p')
size=$(printf '%s\n' "$out" | sed -n 's/^size=//p')
grep -qE '^[0-9A-F]{40}$' <<<"$sha1" || fail "sha1 text: $sha1"
7zz t "$archive" >/dev/null || fail "7zz t"
tops=$(7zz l -slt "$archive" | sed -n 's/^Path = //p' | grep -v '/' | grep -vxF "$archive" | sort -u)
[ "$tops" = "{$guid}" ] || fail "top entries: $tops"
[ "$(sha1sum "$archive" | cut -d' ' -f1)" = "$(printf '%s' "$sha1" | tr A-F a-f)" ] || fail "sha1sum"
[ "$(stat -c %s "$archive")" = "$size" ] || fail "size $size"
[ "$(sqlite3 "$dir/SysDB" 'select state from UploadPatientFile')" = -1 ] || fail "upload row"

# A GUID that is a path is refused and writes nothing.
set +e
"$tool" pack --sysdb "$dir/SysDB" --records "$dir/rec" --download-dir "$dir/bad-down" --guid ../x 2>/dev/null
rc=$?
set -e
[ "$rc" != 0 ] && [ ! -e "$dir/bad-down" ] || fail "--guid ../x gave $rc"

# The reading site: a system database of its own (made with another study).
"$study" "$dir/site" --sysdb "$dir/SiteDB" --guid 0A1B2C3D-0000-4000-8000-0000000000FF --seconds 10 >/dev/null
mkdir -p "$dir/site-down"
case_json() { # SHA1 [SIZE]
  printf '{"guid": "%s", "caseId": 7, "sha1": "%s", "size": %s, "modelCode": 4, "deviceSerial": "J8-1",
"duration": 60, "recordTime": "2024-03-01 22:00:00", "patient": {"name": "Ann", "gender": 2,
"birthYear": 65535, "birthMonth": 255, "birthDay": 255, "height": 0, "weight": 60}}' "$guid" "$1" "${2:-$size}" \
    >"$dir/case.json"
}
# A wrong SHA-1: the archive is removed and the row is requested again.
cp "$archive" "$dir/site-down/"
case_json 0000000000000000000000000000000000000000
set +e
out=$("$tool" unpack --sysdb "$dir/SiteDB" --records "$dir/site" --download-dir "$dir/site-down" \
  --case "$dir/case.json" 2>/dev/null)
rc=$?
set -e
[ "$rc" != 0 ] && [ "$out" = "state=0" ] || fail "wrong sha1: $rc $out"
[ ! -e "$dir/site-down/{$guid}.7z" ] || fail "a wrong archive stays"
[ ! -e "$dir/site/{$guid}" ] || fail "a wrong archive was unpacked"

# Some 150 KB of download holding 256 MiB of zeros, onto a disk taken to have
# 64 MiB free: refused from its listing, before 7-Zip unpacks anything, in
# well under 100 MB of memory (this tool's and 7-Zip's together).
mkdir -p "$dir/zeros/{$guid}/PC_RawData"
truncate -s 256M "$dir/zeros/{$guid}/PC_RawData/Signal1.dat"
(cd "$dir/zeros" && 7zz a -t7z -mx1 -mmt1 -bso0 -bsp0 "$dir/site-down/{$guid}.7z" "{$guid}")
zeros="$dir/site-down/{$guid}.7z"
case_json "$(sha1sum "$zeros" | cut -d' ' -f1 | tr a-f A-F)" "$(stat -c %s "$zeros")"
set +e
peak=$(python3 - "$tool" "$dir" "$dir/refused.out" <<'PY'
import resource, subprocess, sys
tool, d, out = sys.argv[1:]
with open(out, "w") as f:
    rc = subprocess.run([tool, "unpack", "--sysdb", d + "/SiteDB", "--records", d + "/site", "--download-dir",
                         d + "/site-down", "--case", d + "/case.json", "--free-bytes", str(64 << 20)],
                        stdout=f, stderr=subprocess.STDOUT).returncode
print(rc, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)
PY
)
set -e
read -r rc peak_mb <<<"$peak"
[ "$rc" != 0 ] || fail "an archive larger than the free space was unpacked"
grep -q "declare 268435456 bytes, more than the 67108864 bytes free" "$dir/refused.out" ||
  fail "the refusal does not say why: $(cat "$dir/refused.out")"
[ ! -e "$dir/site/{$guid}" ] && [ -z "$(find "$dir/site" -maxdepth 1 -name '.incoming-*')" ] ||
  fail "something of the refused archive was unpacked"
peak_allowed_mb=${REFUSAL_PEAK_MB:-64}
[ "$peak_mb" -lt "$peak_allowed_mb" ] || fail "the refusal took $peak_mb MB of memory (at most $peak_allowed_mb)"
echo "refused before unpacking, peak $peak_mb MB"
rm -f "$zeros"

cp "$archive" "$dir/site-down/"
case_json "$sha1"
out=$("$tool" unpack --sysdb "$dir/SiteDB" --records "$dir/site" --download-dir "$dir/site-down" \
  --case "$dir/case.json")
[ "$out" = "state=2" ] || fail "unpack: $out"
[ -d "$dir/site/{$guid}/Auto" ] || fail "unpacked study"
row=$(sqlite3 "$dir/SiteDB" "select Age, BMI, FilePath from PatientBasicInfo where GUID = '{$guid}'")
# Without birth date and height: age -1, BMI not given.
[ "$row" = "-1||$dir/site" ] || fail "registered patient: $row"
echo ok
