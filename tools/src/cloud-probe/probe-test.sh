#!/bin/sh
# Outside check of cloud-probe against a python3 HTTPS server with a test CA
# made here by openssl: with the CA the login goes through, without it the
# certificate is refused; the server never sees the refused request.
set -eu
probe=$1
fixtures=$2
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

sh "$fixtures/make_test_certs.sh" "$work"
cat > "$work/script.json" <<'JSON'
{
 "POST /pub/J8/login": {"status": 200, "body": "{\"code\":\"200\",\"data\":{\"doctorId\":9007199254740993,\"hospitalId\":4294967301,\"type\":2,\"userName\":\"u\",\"nickName\":\"U\",\"hospitalName\":\"Clinic\",\"mobile\":\"1\",\"authorization\":\"secret-token\"}}"},
 "GET /api/J8/expert/list": {"status": 200, "body": "{\"code\":\"200\",\"data\":[{\"caseId\":4294967301,\"guid\":\"g-1\",\"createTime\":\"2024-03-05 14:07\"}]}"}
}
JSON
python3 "$fixtures/cloud_server.py" --cert "$work/server.pem" --key "$work/server.key" \
  --script "$work/script.json" --log "$work/requests.log" > "$work/port" &
server=$!
tries=0
while ! grep -q '^port ' "$work/port"; do
  tries=$((tries + 1))
  [ $tries -lt 1200 ] || fail "server did not start"
  sleep 0.1
done
port=$(sed -n 's/^port //p' "$work/port")
base="https://127.0.0.1:$port"

out=$("$probe" --base "$base" --ca "$work/ca.pem" login u p cases)
echo "$out"
[ "$(echo "$out" | head -n 1)" = "result 200" ] || fail "login with the CA"
echo "$out" | grep -qx "doctorId 9007199254740993" || fail "doctor id"
echo "$out" | grep -q "^case 4294967301 .* created 2024-03-05 14:07:00 " || fail "case list"
if echo "$out" | grep -q -e secret-token -e ' p$'; then fail "token or password printed"; fi

rm -f "$work/requests.log"
set +e
out=$("$probe" --base "$base" login u p)
status=$?
set -e
echo "$out"
[ "$(echo "$out" | head -n 1)" = "result -2" ] || fail "login without the CA"
[ $status -eq 1 ] || fail "exit status $status without the CA"
[ ! -s "$work/requests.log" ] || fail "the server saw the refused request"

set +e
"$probe" --base "http://127.0.0.1:$port" login u p >/dev/null 2>&1
status=$?
set -e
[ $status -eq 2 ] || fail "an http base address was taken"
echo "cloud-probe outside check passed"
