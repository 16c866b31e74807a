#!/usr/bin/env bash
# A study's cloud round trip on the local test servers: the scripted HTTPS
# cloud (cloudlink/tests/cloud_server.py, a test CA) and the file-service
# simulator. make-study's night is packed, registered and uploaded by the
# recording site, listed, downloaded, checked, unpacked and registered by the
# reading site; 7zz reads the served archive, sqlite3 both system databases,
# and analysis-cli shows the case list and Events.txt of both sites. Then the
# case is deleted at both sites (analysis-cli delete-case), which leaves none
# of its transfer rows, bare or in braces as earlier versions wrote them, and
# the reading site downloads it again.
#   cloud-round-trip-test.sh CLOUD_TRANSFER MAKE_STUDY ANALYSIS_CLI FILE_SERVICE FIXTURES KEYS
set -euo pipefail
tool=$1
study=$2
cli=$3
fileservice=$4
fixtures=$5
keys=$6
dir=$(mktemp -d)
server=
files=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  [ -n "$files" ] && kill "$files" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "cloud-round-trip-test: $*" >&2; exit 1; }
wait_line() { # file pattern
  local tries=0
  until grep -q "$2" "$1"; do
    tries=$((tries + 1))
    [ $tries -lt 1200 ] || fail "no '$2' in $1"
    sleep 0.1
  done
}
value() { sed -n "s/^$1=//p" <<<"$2"; }
# The login reply of a user of a role (1 recording site, 2 reading site).
login() {
  printf '{"status": 200, "body": "{\\"code\\":\\"200\\",\\"data\\":{\\"doctorId\\":%s,\\"hospitalId\\":1,\\"type\\":%s,\\"userName\\":\\"u%s\\",\\"authorization\\":\\"token-%s\\"}}"}' \
    "$1" "$1" "$1" "$1"
}

mkdir "$dir/tls" "$dir/served"
sh "$fixtures/make_test_certs.sh" "$dir/tls"
cat >"$dir/script.json" <<JSON
{"POST /pub/J8/login": $(login 1),
 "POST /api/patient/add": {"status": 200, "body": "{\"code\":\"200\",\"data\":{\"caseId\":4294967301}}"}}
JSON
python3 "$fixtures/cloud_server.py" --cert "$dir/tls/server.pem" --key "$dir/tls/server.key" \
  --script "$dir/script.json" --log "$dir/requests.log" >"$dir/port" &
server=$!
"$fileservice" --folder "$dir/served" --key-file "$keys/test-private.pem" >"$dir/files.log" &
files=$!
wait_line "$dir/port" '^port '
wait_line "$dir/files.log" '^listening on '
cloud=(--cloud "https://127.0.0.1:$(sed -n 's/^port //p' "$dir/port")" --ca "$dir/tls/ca.pem"
  --file-server "127.0.0.1:$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$dir/files.log")"
  --server-key "$keys/test-public.pem")

# The recording site: a scored night of half an hour from 22:00:00.
out=$("$study" --root "$dir/rec" --model J8 --hours 0.5 --seed 3 --default-analysis --import-truth)
guid=$(value guid "$out" | tr -d '{}')
recsys=$(value sysdb "$out")
recfolder=$(value record "$out")
# The night's time index, kept for the checks after the study's deletion here.
cp "$recfolder/PC_RawData/Signal.time" "$dir/rec-Signal.time"
up=$("$tool" upload --sysdb "$recsys" --records "$(dirname "$recfolder")" --download-dir "$dir/rec-down" \
  --guid "$guid" "${cloud[@]}" --user rec --password pw) || fail "upload: $up"
[ "$(value state "$up")" = 1 ] && [ "$(value case "$up")" = 4294967301 ] || fail "upload: $up"
# The transfer row keeps the GUID bare.
[ "$(sqlite3 "$recsys" "select guid, state, case_id from UploadPatientFile")" = "$guid|1|4294967301" ] ||
  fail "upload row: $(sqlite3 "$recsys" "select * from UploadPatientFile")"
[ ! -e "$dir/rec-down/{$guid}.7z" ] || fail "the uploaded archive was left"
archive=$dir/served/4294967301.dat
7zz t "$archive" >/dev/null || fail "7zz t of the served archive"
tops=$(7zz l -slt "$archive" | sed -n 's/^Path = //p' | grep -v '/' | grep -vxF "$archive" | sort -u)
[ "$tops" = "{$guid}" ] || fail "top entries of the served archive: $tops"
sha1=$(value sha1 "$up")
[ "$(sha1sum "$archive" | cut -d' ' -f1)" = "$(tr A-F a-f <<<"$sha1")" ] || fail "sha1 of the served archive"
[ "$(stat -c %s "$archive")" = "$(value size "$up")" ] || fail "size of the served archive"

# The cloud lists the case as the registration described it.
python3 - "$dir/requests.log" "$dir/script.json" "$(login 2)" <<'PY'
import json, sys
log, script_path, reader_login = sys.argv[1:4]
adds = [json.loads(line) for line in open(log) if '"/api/patient/add"' in line]
b = json.loads(adds[-1]["body"])
case = {"caseId": 4294967301, "patientId": 9, "guid": b["guid"], "sha1": b["sha1"], "size": b["size"],
        "duration": b["duration"], "snType": b["snType"], "subType": b["subType"], "sn": b["sn"],
        "record_time": b["recordTime"], "patientName": b.get("name", ""), "status": 1}
script = {"POST /pub/J8/login": json.loads(reader_login),
          "GET /api/J8/expert/list": {"status": 200, "body": json.dumps({"code": "200", "data": [case]})}}
json.dump(script, open(script_path, "w"))
PY

# The reading site: a data root with a study of its own.
out=$("$study" --root "$dir/read" --model J8 --hours 0.05 --seed 9)
readsys=$(value sysdb "$out")
records=$(dirname "$(value record "$out")")
down=$("$tool" download --sysdb "$readsys" --records "$records" --download-dir "$dir/read-down" --guid "$guid" \
  "${cloud[@]}" --user read --password pw) || fail "download: $down"
# The downloaded study is there and registered: its folder, its time index and
# its download row, done.
downloaded() { # WHAT
  [ "$down" = state=2 ] || fail "$1: $down"
  [ -d "$records/{$guid}/Default" ] || fail "$1: the downloaded study's analysis"
  [ ! -e "$dir/read-down/{$guid}.7z" ] || fail "$1: the downloaded archive was left"
  cmp "$dir/rec-Signal.time" "$records/{$guid}/PC_RawData/Signal.time" ||
    fail "$1: the time index differs"
  [ "$(sqlite3 "$readsys" "select guid, state from DownloadPatientFile")" = "$guid|2" ] ||
    fail "$1: download row: $(sqlite3 "$readsys" "select * from DownloadPatientFile")"
}
downloaded download
events="select count(*) from EventsLogTable"
[ "$(sqlite3 "$records/{$guid}/Default/SingleAnalysis" "$events")" = \
  "$(sqlite3 "$recfolder/Default/SingleAnalysis" "$events")" ] || fail "events of the downloaded analysis"
[ "$(sqlite3 "$recfolder/Default/SingleAnalysis" "$events")" -gt 0 ] || fail "a night without events"
row=$(sqlite3 "$readsys" "select StartTime, DataSource, FilePath, DownloadTime != StartTime
  from PatientBasicInfo where GUID = '{$guid}'")
[ "$row" = "2024-03-01 22:00:00|65537|$records|1" ] || fail "registered patient: $row"

# The downloaded case starts at the night's start (trimmed by two seconds), and
# its events keep their clock times: Events.txt is the recording site's.
listed_start() { "$cli" cases --root "$dir/read" --local 0 | grep -F "{$guid}" | cut -d'|' -f8; }
start=$(listed_start)
[ "$start" = "2024-03-01 22:00:02" ] || fail "case list start of the downloaded study: $start"
"$cli" events-txt --root "$dir/rec" --case "{$guid}" --name Default "$dir/rec-events.txt" >/dev/null
"$cli" events-txt --root "$dir/read" --case "{$guid}" --name Default "$dir/read-events.txt" >/dev/null
cmp "$dir/rec-events.txt" "$dir/read-events.txt" || fail "Events.txt of the downloaded study differs"

# The transfer rows of a case, bare or in braces, in both tables.
rows_of_case() { # SYSDB
  sqlite3 "$1" "select 'upload', guid, state from UploadPatientFile where guid in ('$guid', '{$guid}')
    union all select 'download', guid, state from DownloadPatientFile where guid in ('$guid', '{$guid}')"
}
delete_case() { # ROOT WHAT
  local out
  out=$("$cli" delete-case --root "$1" --guid "{$guid}" 2>&1) || fail "$2: delete-case: $out"
  [ "$out" = "deleted={$guid}" ] || fail "$2: delete-case: $out"
}

# The recording site deletes its uploaded study: its upload row goes with it.
delete_case "$dir/rec" "recording site"
[ ! -e "$recfolder" ] || fail "recording site: the deleted study's folder is left"
[ -z "$(rows_of_case "$recsys")" ] || fail "recording site: rows of the deleted case: $(rows_of_case "$recsys")"

# The reading site deletes the downloaded study, its download row written in
# braces as an earlier version did, and downloads the case again: the second
# download unpacks and registers it as the first did.
sqlite3 "$readsys" "update DownloadPatientFile set guid = '{$guid}' where guid = '$guid'"
delete_case "$dir/read" "reading site"
[ ! -e "$records/{$guid}" ] || fail "reading site: the deleted study's folder is left"
[ -z "$(listed_start)" ] || fail "reading site: the deleted case is still listed"
[ -z "$(sqlite3 "$readsys" "select GUID from PatientBasicInfo where GUID = '{$guid}'")" ] ||
  fail "reading site: the deleted case's patient row is left"
[ -z "$(rows_of_case "$readsys")" ] || fail "reading site: rows of the deleted case: $(rows_of_case "$readsys")"
down=$("$tool" download --sysdb "$readsys" --records "$records" --download-dir "$dir/read-down" --guid "$guid" \
  "${cloud[@]}" --user read --password pw) || fail "download after the deletion: $down"
downloaded "download after the deletion"
[ "$(listed_start)" = "2024-03-01 22:00:02" ] || fail "case list start after the second download: $(listed_start)"
[ "$(sqlite3 "$readsys" "select count(*) from PatientBasicInfo where GUID = '{$guid}'")" = 1 ] ||
  fail "the downloaded-again study's patient rows"
"$cli" events-txt --root "$dir/read" --case "{$guid}" --name Default "$dir/again-events.txt" >/dev/null
cmp "$dir/rec-events.txt" "$dir/again-events.txt" || fail "Events.txt of the study downloaded again differs"
echo ok
