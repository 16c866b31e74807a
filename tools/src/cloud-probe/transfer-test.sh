#!/bin/sh
# Outside check of cloud-probe's archive transfers: log in at a python3 HTTPS
# server, upload a file to the file-service simulator and download it again;
# both end with "done", the copy equals the original and no partial is left.
set -eu
probe=$1
fixtures=$2
fileservice=$3
keys=$4
work=$(mktemp -d)
server=
files=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  [ -n "$files" ] && kill "$files" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_line() { # file pattern
  tries=0
  while ! grep -q "$2" "$1"; do
    tries=$((tries + 1))
    [ $tries -lt 1200 ] || fail "no '$2' in $1"
    sleep 0.1
  done
}

sh "$fixtures/make_test_certs.sh" "$work"
cat > "$work/script.json" <<'JSON'
{
 "POST /pub/J8/login": {"status": 200, "body": "{\"code\":\"200\",\"data\":{\"doctorId\":77,\"hospitalId\":1,\"type\":2,\"userName\":\"u\",\"nickName\":\"U\",\"hospitalName\":\"Clinic\",\"mobile\":\"1\",\"authorization\":\"secret-token\"}}"}
}
JSON
python3 "$fixtures/cloud_server.py" --cert "$work/server.pem" --key "$work/server.key" \
  --script "$work/script.json" --log "$work/requests.log" > "$work/port" &
server=$!
mkdir "$work/served"
"$fileservice" --folder "$work/served" --key-file "$keys/test-private.pem" > "$work/files.log" &
files=$!
wait_line "$work/port" '^port '
wait_line "$work/files.log" '^listening on '
port=$(sed -n 's/^port //p' "$work/port")
fport=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/files.log")

head -c 70000 /dev/urandom > "$work/archive.7z"
out=$("$probe" --base "https://127.0.0.1:$port" --ca "$work/ca.pem" --file-server "127.0.0.1:$fport" \
  --server-key "$keys/test-public.pem" login u p upload 4294967301 "$work/archive.7z" \
  download 4294967301 "$work/back.7z")
echo "$out"
[ "$(echo "$out" | grep -c '^result 200$')" = 3 ] || fail "a call did not return 200"
[ "$(echo "$out" | grep -c '^done 70000/70000$')" = 2 ] || fail "a transfer did not finish"
cmp "$work/archive.7z" "$work/served/4294967301.dat" || fail "the upload differs"
cmp "$work/archive.7z" "$work/back.7z" || fail "the download differs"
[ ! -e "$work/back.7z.part" ] || fail "a partial download was left"
echo "cloud-probe transfer check passed"
