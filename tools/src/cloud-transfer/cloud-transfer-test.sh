#!/usr/bin/env bash
# cloud-transfer on make-study's cloud case: the archive of a pack is whole
# (7zz t), holds exactly {GUID}, has the printed SHA-1 and size, and its row
# waits at -1; the same archive unpacked at another site is registered, a
# damaged one is not, nor one declaring more than the disk has free (refused
# from its headers: nothing written, little memory taken), nor a gibibyte of
# zeros whose gzip trailer or zip data descriptor lies (refused with at most the
# 64 KiB allowed ever on the disk, as a watch on the data folder sees it), nor
# thousands of tiny files or empty folders that take more blocks than the disk
# has free, nor a study without its patient; a refused download leaves nothing behind. A
# successful unpack prints no warning; one of a study registered here already
# is refused and its row is done.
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
# The transfer row keeps the GUID bare.
[ "$(sqlite3 "$dir/SysDB" 'select guid, state from UploadPatientFile')" = "$guid|-1" ] || fail "upload row"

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
  --case "$dir/case.json" 2>"$dir/unpack.err")
rc=$?
set -e
[ "$rc" != 0 ] && [ "$out" = "state=0" ] || fail "wrong sha1: $rc $out"
# The tool's own words on standard error, not log lines.
if grep -E '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ \[[0-9]+\]' "$dir/unpack.err"; then fail "log lines on standard error"; fi
[ ! -e "$dir/site-down/{$guid}.7z" ] || fail "a wrong archive stays"
[ ! -e "$dir/site/{$guid}" ] || fail "a wrong archive was unpacked"

# Runs `unpack` of the case onto a disk taken to have FREE bytes free, output
# in $dir/refused.out, while another process watches the data folder: prints
# the exit code, the peak memory in MB and the most the data folder grew on the
# disk in bytes (blocks or length of its files, read every millisecond or so).
unpack_watched() { # FREE
  python3 - "$tool" "$dir" "$dir/refused.out" "$1" <<'PY'
import os, resource, subprocess, sys, time
tool, d, out, free = sys.argv[1:]
def use(root):
    total = 0
    for folder, _, files in os.walk(root):
        for name in files:
            try:
                st = os.lstat(os.path.join(folder, name))
            except OSError:
                continue
            total += max(st.st_blocks * 512, st.st_size)
    return total
base = use(d + "/site")
peak = base
with open(out, "w") as f:
    p = subprocess.Popen([tool, "unpack", "--sysdb", d + "/SiteDB", "--records", d + "/site", "--download-dir",
                          d + "/site-down", "--case", d + "/case.json", "--free-bytes", free],
                         stdout=f, stderr=subprocess.STDOUT)
    while p.poll() is None:
        peak = max(peak, use(d + "/site"))
        time.sleep(0.001)
print(p.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024, peak - base)
PY
}
# Nothing of a refused download stays: no record or staging folder, no
# archive, no patient row; the row asks for the download again.
nothing_left() { # WHAT
  [ "$(ls -A "$dir/site")" = "$site_before" ] || fail "$1: the data folder holds $(ls -A "$dir/site")"
  [ -z "$(ls -A "$dir/site-down")" ] || fail "$1: the download folder holds $(ls -A "$dir/site-down")"
  [ "$(sqlite3 "$dir/SiteDB" "select count(*) from PatientBasicInfo where GUID = '{$guid}'")" = 0 ] ||
    fail "$1: a patient row was added"
  grep -qx 'state=0' "$dir/refused.out" || fail "$1: $(cat "$dir/refused.out")"
}
site_before=$(ls -A "$dir/site")

# Some 150 KB of download holding 256 MiB of zeros, onto a disk taken to have
# 64 MiB free: refused from its headers, before anything is written, in well
# under 100 MB of memory.
mkdir -p "$dir/zeros/{$guid}/PC_RawData"
truncate -s 256M "$dir/zeros/{$guid}/PC_RawData/Signal1.dat"
(cd "$dir/zeros" && 7zz a -t7z -mx1 -mmt1 -bso0 -bsp0 "$dir/site-down/{$guid}.7z" "{$guid}")
zeros="$dir/site-down/{$guid}.7z"
case_json "$(sha1sum "$zeros" | cut -d' ' -f1 | tr a-f A-F)" "$(stat -c %s "$zeros")"
read -r rc peak_mb grown <<<"$(unpack_watched $((64 << 20)))"
[ "$rc" != 0 ] || fail "an archive larger than the free space was unpacked"
grep -q "declare 268435456 bytes, more than the 67108864 bytes free" "$dir/refused.out" ||
  fail "the refusal does not say why: $(cat "$dir/refused.out")"
[ "$grown" = 0 ] || fail "the refused archive wrote $grown bytes"
nothing_left "256 MiB of zeros"
peak_allowed_mb=${REFUSAL_PEAK_MB:-64}
[ "$peak_mb" -lt "$peak_allowed_mb" ] || fail "the refusal took $peak_mb MB of memory (at most $peak_allowed_mb)"
echo "refused before unpacking, peak $peak_mb MB"

# A gibibyte of zeros in about a megabyte, its sizes lying: a gzip whose
# trailer says 1024 bytes (bare, and holding a tar) and a zip whose data
# descriptor and central directory say 1024 bytes, 7-Zip writing it whole.
# With 64 KiB free: refused, the data folder never more than 64 KiB fuller.
python3 - "$dir/lying" "{$guid}" <<'PY'
import os, struct, sys, zlib
out, top = sys.argv[1:]
os.makedirs(out)
def zeros_stream(gib_of_zeros, prefix, suffix, wbits):
    # After a full flush nothing refers back: every mebibyte deflates alike.
    c = zlib.compressobj(9, zlib.DEFLATED, wbits)
    head = c.compress(prefix) + c.flush(zlib.Z_FULL_FLUSH)
    mib = b"\0" * (1 << 20)
    first = c.compress(mib) + c.flush(zlib.Z_FULL_FLUSH)
    chunk = c.compress(mib) + c.flush(zlib.Z_FULL_FLUSH)
    body = head + first + chunk * (1024 * gib_of_zeros - 1) + c.compress(suffix) + c.flush()
    crc = zlib.crc32(prefix)
    for _ in range(1024 * gib_of_zeros):
        crc = zlib.crc32(mib, crc)
    return body, zlib.crc32(suffix, crc)
def tar_head(name, size):
    h = bytearray(512)
    h[0:len(name)] = name.encode()
    h[100:108] = b"0000644\0"; h[108:116] = b"0000000\0"; h[116:124] = b"0000000\0"
    h[124:136] = b"%011o\0" % size; h[136:148] = b"00000000000\0"; h[156:157] = b"0"
    h[257:263] = b"ustar\0"; h[263:265] = b"00"; h[148:156] = b" " * 8
    h[148:156] = b"%06o\0 " % sum(h)
    return bytes(h)
gz_head = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03"
body, crc = zeros_stream(1, b"", b"", -15)
open(out + "/gzip", "wb").write(gz_head + body + struct.pack("<II", crc, 1024))
body, crc = zeros_stream(1, tar_head(top + "/PC_RawData/Signal1.dat", 1 << 30), b"\0" * 1024, -15)
open(out + "/tar.gz", "wb").write(gz_head + body + struct.pack("<II", crc, 6144))
data, crc = zeros_stream(1, b"", b"", -15)
name = (top + "/PC_RawData/Signal1.dat").encode()
local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 8, 8, 0, 0, 0, 0, 0, len(name), 0) + name
descriptor = struct.pack("<IIII", 0x08074b50, crc, len(data), 1024)
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 8, 8, 0, 0, crc, len(data), 1024, len(name),
                      0, 0, 0, 0, 0, 0) + name
body = local + data + descriptor
end = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, 1, 1, len(central), len(body), 0)
open(out + "/zip", "wb").write(body + central + end)
PY
for kind in gzip tar.gz zip; do
  lying="$dir/lying/$kind"
  [ "$(stat -c %s "$lying")" -lt $((2 << 20)) ] || fail "$kind: not a small download"
  cp "$lying" "$zeros"
  case_json "$(sha1sum "$zeros" | cut -d' ' -f1 | tr a-f A-F)" "$(stat -c %s "$zeros")"
  read -r rc peak_mb grown <<<"$(unpack_watched 65536)"
  [ "$rc" != 0 ] || fail "$kind: a lying archive was registered"
  grep -q "{$guid}.7z is not unpacked: " "$dir/refused.out" || fail "$kind: no reason: $(cat "$dir/refused.out")"
  [ "$grown" -le 65536 ] || fail "$kind: the data folder grew by $grown bytes"
  nothing_left "$kind"
  echo "$kind refused: the data folder grew by at most $grown bytes; $(grep -o 'is not unpacked: .*' "$dir/refused.out" | head -1)"
done
grep -q "its entries declare 1024 bytes in all but it would write at least" "$dir/refused.out" ||
  fail "the zip's refusal: $(cat "$dir/refused.out")"

# Entries of a byte, or none, each take a block and an inode: 2,000 one-byte
# files, or 2,000 empty folders, declare next to nothing but take 8 MB of the
# disk. With 1 MiB free: refused before anything is written.
for kind in files folders; do
  rm -rf "$dir/zeros" && mkdir -p "$dir/zeros/{$guid}/PC_RawData"
  python3 - "$dir/zeros/{$guid}/PC_RawData" "$kind" <<'PY'
import os, sys
folder, kind = sys.argv[1:]
for i in range(2000):
    if kind == "files":
        open(os.path.join(folder, str(i)), "wb").write(b"x")
    else:
        os.mkdir(os.path.join(folder, str(i)))
PY
  rm -f "$zeros"
  (cd "$dir/zeros" && 7zz a -t7z -mx1 -mmt1 -bso0 -bsp0 "$zeros" "{$guid}")
  case_json "$(sha1sum "$zeros" | cut -d' ' -f1 | tr a-f A-F)" "$(stat -c %s "$zeros")"
  read -r rc peak_mb grown <<<"$(unpack_watched $((1 << 20)))"
  [ "$rc" != 0 ] || fail "2,000 $kind: registered"
  grep -q "its 2002 entries take at least .* bytes on the disk (each file and folder at least one" \
    "$dir/refused.out" || fail "2,000 $kind: the refusal: $(cat "$dir/refused.out")"
  [ "$grown" = 0 ] || fail "2,000 $kind: the data folder grew by $grown bytes"
  nothing_left "2,000 $kind"
  echo "2,000 $kind refused with 1 MiB free: $(grep -o 'is not unpacked: .*' "$dir/refused.out" | head -1)"
done

# A study whose personal database lost its patient cannot be registered: nothing stays.
cp -r "$dir/rec/{$guid}" "$dir/nopatient"
sqlite3 "$dir/nopatient/PersonalDB" "delete from PatientBasicInfo"
rm -rf "$dir/zeros" && mkdir "$dir/zeros" && mv "$dir/nopatient" "$dir/zeros/{$guid}"
rm -f "$zeros"
(cd "$dir/zeros" && 7zz a -t7z -bso0 -bsp0 "$zeros" "{$guid}")
case_json "$(sha1sum "$zeros" | cut -d' ' -f1 | tr a-f A-F)" "$(stat -c %s "$zeros")"
read -r rc peak_mb grown <<<"$(unpack_watched $((1 << 30)))"
[ "$rc" != 0 ] || fail "a study without its patient was registered"
grep -q "has no patient in its personal database; not registered" "$dir/refused.out" ||
  fail "no reason: $(cat "$dir/refused.out")"
nothing_left "a study without its patient"
echo "a study without its patient: not registered, nothing left"

cp "$archive" "$dir/site-down/"
case_json "$sha1"
out=$("$tool" unpack --sysdb "$dir/SiteDB" --records "$dir/site" --download-dir "$dir/site-down" \
  --case "$dir/case.json" 2>"$dir/unpack.err")
[ "$out" = "state=2" ] || fail "unpack: $out"
[ "$(sqlite3 "$dir/SiteDB" 'select guid, state from DownloadPatientFile')" = "$guid|2" ] || fail "download row"
[ -d "$dir/site/{$guid}/Auto" ] || fail "unpacked study"
# A download is of a study not registered here yet: no warning says it is not.
[ ! -s "$dir/unpack.err" ] || fail "a successful unpack printed: $(cat "$dir/unpack.err")"
row=$(sqlite3 "$dir/SiteDB" "select Age, BMI, FilePath from PatientBasicInfo where GUID = '{$guid}'")
# Without birth date and height: age -1, BMI not given.
[ "$row" = "-1||$dir/site" ] || fail "registered patient: $row"

# Received once more (its row put back to "received"): the study is registered
# here already, so it is refused, the study keeps its folder, and its row is
# done (2) so that no later start downloads it again.
study_before=$(cd "$dir/site/{$guid}" && find . -printf '%p %s\n' | sort)
sqlite3 "$dir/SiteDB" "update DownloadPatientFile set state = 1 where guid = '$guid'"
cp "$archive" "$dir/site-down/"
set +e
out=$("$tool" unpack --sysdb "$dir/SiteDB" --records "$dir/site" --download-dir "$dir/site-down" \
  --case "$dir/case.json" 2>&1)
rc=$?
set -e
[ "$rc" != 0 ] || fail "a study registered here was registered again"
grep -q "is registered here already" <<<"$out" || fail "registered again: no reason: $out"
grep -qx 'state=2' <<<"$out" || fail "registered again: the row is not done: $out"
[ -z "$(ls -A "$dir/site-down")" ] || fail "registered again: the download folder holds $(ls -A "$dir/site-down")"
[ "$(cd "$dir/site/{$guid}" && find . -printf '%p %s\n' | sort)" = "$study_before" ] ||
  fail "registered again: the study's folder changed"
[ "$(sqlite3 "$dir/SiteDB" "select count(*) from PatientBasicInfo where GUID = '{$guid}'")" = 1 ] ||
  fail "registered again: a second patient row"
echo "registered here already: refused, its row done"
echo ok
