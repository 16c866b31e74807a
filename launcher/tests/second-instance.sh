#!/usr/bin/env bash
# A second Launcher ends by itself at once while the first one runs (off
# screen, with private XDG folders).
set -euo pipefail
launcher=$1
work=$(mktemp -d)
first=""
cleanup() {
  if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime" "$work/data" "$work/config" "$work/home"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
export QT_QPA_PLATFORM=offscreen
"$launcher" > "$work/first.log" 2>&1 &
first=$!
# The first is up once its message socket exists.
for _ in $(seq 1 2400); do
  if ls "$work/runtime"/kestrov-ipc/*QEL_VY7_LAUNCHER* > /dev/null 2>&1; then break; fi
  if ! kill -0 "$first" 2>/dev/null; then echo "FAIL: the first Launcher ended"; cat "$work/first.log"; exit 1; fi
  sleep 0.05
done
if ! ls "$work/runtime"/kestrov-ipc/*QEL_VY7_LAUNCHER* > /dev/null 2>&1; then
  echo "FAIL: the first Launcher never listened"; cat "$work/first.log"; exit 1
fi
start=$(date +%s)
rc=0; timeout 120 "$launcher" > "$work/second.log" 2>&1 || rc=$?
if [ "$rc" -ne 0 ]; then echo "FAIL: the second Launcher exited $rc"; cat "$work/second.log"; exit 1; fi
if [ $(( $(date +%s) - start )) -gt 60 ]; then echo "FAIL: the second Launcher took too long"; exit 1; fi
if ! kill -0 "$first" 2>/dev/null; then echo "FAIL: the first Launcher did not survive"; exit 1; fi
echo "launcher: the second instance ended by itself"
