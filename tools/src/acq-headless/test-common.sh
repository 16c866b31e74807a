# Sourced by the acq-headless tests that play nights through the simulators:
# a scratch folder ($work, on a memory file system where there is one; kept
# with KEEP_WORK=1), the jobs ended with the script, and the helpers below.

work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# Says why, with the end of every log and output of the run, and fails.
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log "$work"/*.out; do [ -f "$f" ] && { echo "== $f"; tail -n 15 "$f"; }; done
  exit 1
}

# TCP ports nobody listens on now, one a line: $1 of them (default 1), all distinct.
free_port() { python3 "$(dirname "${BASH_SOURCE[0]}")/free-port.py" "${1:-1}"; }

# Night second of the first second of the study in data root $1 (BIN: $bin):
# the recorder's clock starts at 22:00:00.
night_start() {
  "$bin/analysis-cli" cases --root "$1" | awk -F'|' '{ split($NF, t, /[ :]/); print (t[2] - 22) * 3600 + t[3] * 60 + t[4] }'
}

# Recording folder $2 exported as EDF by the plug-in (BIN: $bin) and read back
# by EDFlib: $work/$1.edf, edflib-dump's lines in $work/$1.out (further
# arguments go to edflib-dump).
edf_export() {
  local name=$1 folder=$2
  shift 2
  "$bin/plugin-host" edf-export "$folder" "$work/$name.edf" >/dev/null 2>"$work/$name-export.log" ||
    fail "edf-export of $folder"
  "$bin/edflib-dump" "$work/$name.edf" "$@" >"$work/$name.out" || fail "EDFlib: $(cat "$work/$name.out")"
}
