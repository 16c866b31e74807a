#!/usr/bin/env bash
# A second Analysis started while the first runs ends at once with status 0
# and one process remains. Both run off screen over a private home.
set -u
bin=$1
work=$(mktemp -d)
first=
cleanup() {
  if [ -n "$first" ]; then kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home/.local/share
export XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$bin/Analysis" >"$work/first.log" 2>&1 &
first=$!
# The first one holds its lock once its log is written.
# A sanitised build on a busy machine can take many seconds to start.
for _ in $(seq 1 1200); do
  if ls "$XDG_RUNTIME_DIR"/*.lock >/dev/null 2>&1 && find "$HOME" -name Analysis.log | grep -q .; then break; fi
  if ! kill -0 "$first" 2>/dev/null; then echo "FAIL: the first instance ended"; cat "$work/first.log"; exit 1; fi
  sleep 0.1
done
timeout 120 "$bin/Analysis" >"$work/second.log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then echo "FAIL: the second instance ended with $status"; cat "$work/second.log"; exit 1; fi
if ! kill -0 "$first" 2>/dev/null; then echo "FAIL: the first instance is gone"; exit 1; fi
echo "PASS: second instance ended with 0, the first runs on"
