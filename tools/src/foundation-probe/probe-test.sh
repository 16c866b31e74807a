#!/usr/bin/env bash
# Checks foundation-probe against outside tools (sha1sum) and known values.
set -euo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() { # expect <wanted> <command...>
  local wanted=$1; shift
  local got
  got=$("$probe" "$@" 2>/dev/null) || got="<exit $?>"
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: foundation-probe $* gave '$got', wanted '$wanted'"
    failures=$((failures + 1))
  fi
}

expect_usage_error() {
  local rc=0
  "$probe" "$@" >/dev/null 2>&1 || rc=$?
  if [ "$rc" -ne 2 ]; then
    echo "FAIL: foundation-probe $* exited $rc, wanted 2"
    failures=$((failures + 1))
  fi
}

# SHA-1 against sha1sum: empty, small, and past the 2 MiB read block.
: > "$work/empty"
printf 'abc' > "$work/abc"
head -c $((5 * 1024 * 1024 + 7)) /dev/urandom > "$work/big"
for f in "$work/empty" "$work/abc" "$work/big"; do
  expect "$(sha1sum "$f" | cut -d' ' -f1 | tr a-f A-F)" sha1 "$f"
done
rc=0; "$probe" sha1 "$work/missing" >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 1 ] || { echo "FAIL: sha1 of a missing file exited $rc"; failures=$((failures + 1)); }
# A FIFO without a writer and a folder: exit 1 at once with a message (timeout's 124 means it hung).
mkfifo "$work/fifo"
mkdir "$work/folder"
for f in "$work/fifo" "$work/folder"; do
  rc=0; message=$(timeout 5 "$probe" sha1 "$f" 2>&1 >/dev/null) || rc=$?
  [ "$rc" -eq 1 ] && [ -n "$message" ] || { echo "FAIL: sha1 of $f exited $rc with '$message'"; failures=$((failures + 1)); }
done

expect 31C3 crc16 123456789
expect 29B1 crc16 --init FFFF 123456789
expect 29B1 crc16 --init 0xffff 123456789
expect C3-M2 label 770
expect C3-M2 label 0x302
expect CPAP-Press label 67
expect Unknown label 65536
expect "J8 Pro" devname 0x60004
expect "J8" devname 393217
expect "Unknown Device" devname 0x30000

guid=$("$probe" guid)
[[ "$guid" =~ ^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$ ]] || { echo "FAIL: guid '$guid'"; failures=$((failures + 1)); }

# --help: the usage on standard output, exit 0.
help=$("$probe" --help) || { echo "FAIL: --help exited $?"; failures=$((failures + 1)); }
case "$help" in usage:*) ;; *) echo "FAIL: --help printed '$help'"; failures=$((failures + 1)) ;; esac

expect_usage_error
expect_usage_error label
expect_usage_error label 12x
expect_usage_error label 0x
expect_usage_error label 4294967296
expect_usage_error crc16 --init 10000 x
expect_usage_error crc16 --init
expect_usage_error frobnicate

[ "$failures" -eq 0 ] && echo "foundation-probe: all checks passed"
exit "$failures"
