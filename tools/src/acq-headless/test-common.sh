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

# TCP ports nobody listens on now, one a line: $1 of them (default 1), all
# distinct. Only for a port that must outlive its listener (a program killed
# and started again on it while a simulator keeps calling it); any other
# acq-headless starts on port 0 and is asked with listen_ports.
free_port() { python3 "$(dirname "${BASH_SOURCE[0]}")/free-port.py" "${1:-1}"; }

# listen_ports LOG NAME [RECORDER_VAR [VENTILATOR_VAR]]: waits for the line
# acq-headless writes to LOG once its ports take connections and sets the
# variables to the ports it names, the ones its listeners got (it was started
# on port 0). The wait, 2 minutes by the clock however slow the polls, only
# ends a start that hangs.
listen_ports() {
  local lp_line= lp_end=$((SECONDS + 120))
  until lp_line=$(grep -m 1 '^acq-headless: listening on ' "$1" 2>/dev/null) || [ $SECONDS -ge $lp_end ]; do
    sleep 0.1
  done
  [ -n "$lp_line" ] || fail "acq-headless ($2) never said it listens"
  [ $# -ge 3 ] || return 0
  [[ $lp_line =~ recorder\ port\ ([1-9][0-9]*) ]] || fail "acq-headless ($2) names no recorder port: $lp_line"
  printf -v "$3" %s "${BASH_REMATCH[1]}"
  [ $# -ge 4 ] || return 0
  [[ $lp_line =~ ventilator\ port\ ([1-9][0-9]*) ]] || fail "acq-headless ($2) names no ventilator port: $lp_line"
  printf -v "$4" %s "${BASH_REMATCH[1]}"
}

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
