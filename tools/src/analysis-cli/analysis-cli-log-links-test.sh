#!/usr/bin/env bash
# The log in a data root shared by a group (folders group-writable): a member
# puts symbolic links where the shared log and a user's own log beside it lie.
# Whoever analyses, the first user with every right (root where the test runs
# as root) or another user of the group (nobody of nogroup through setpriv),
# appends no line through a link: every link's target keeps its SHA-1, the
# run's lines are in the log that `log=` and standard error name, and
# standard error says once why the shared log was not used. Without root the
# same runs as this user.
set -euo pipefail
cli=$1
makestudy=$2
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "analysis-cli-log-links-test: $*"; exit 1; }

out=$("$makestudy" --root "$dir/root" --model J8 --hours 0.05 --seed 5 --default-analysis)
guid=$(printf '%s\n' "$out" | sed -n 's/^guid=//p')
shared=$("$cli" auto --root "$dir/root" --case "$guid" --name Default --job none 2>/dev/null | sed -n 's/^log=//p')
[ -f "$shared" ] || fail "no shared log: $shared"
logdir=$(dirname "$shared")
mkdir -p "$dir/elsewhere"
as_other=()
other=$(id -un)
if [ "$(id -u)" = 0 ]; then
  chmod 0711 "$dir"
  chgrp -R nogroup "$dir/root" "$dir/elsewhere"
  chmod -R g+rwX "$dir/root" "$dir/elsewhere"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  other=nobody
fi
not_followed="is a symbolic link, which is not followed"

# One analysis as $1 ("first" or "other") with the given state folder; the
# targets of the links planted before it keep their SHA-1; the lines of the
# run are in the file it names, which lies in $2; standard error says why the
# shared log was not used ($5, by default that it is a link).
run_case() {
  local who=$1 expected_folder=$2 state=$3 name=$4 why=${5:-$not_followed}
  local runner=()
  [ "$who" = other ] && runner=("${as_other[@]}")
  local before
  before=$(cd "$dir/elsewhere" && sha1sum -- * 2>/dev/null | sort; ls "$dir/elsewhere")
  set +e
  env XDG_STATE_HOME="$state" "${runner[@]}" "$cli" auto --root "$dir/root" --case "$guid" --name Default \
    --job spo2 >"$dir/$name.out" 2>"$dir/$name.err"
  local status=$?
  set -e
  [ $status = 0 ] || fail "$name: exits $status: $(cat "$dir/$name.err")"
  [ "$(cd "$dir/elsewhere" && sha1sum -- * 2>/dev/null | sort; ls "$dir/elsewhere")" = "$before" ] ||
    fail "$name: a link's target changed or was made"
  local used
  used=$(sed -n 's/^log=//p' "$dir/$name.out")
  [ "$(dirname "$used")" = "$expected_folder" ] || fail "$name: the run logs to $used"
  [ -f "$used" ] && [ ! -L "$used" ] || fail "$name: $used is no plain file"
  for text in "Pretime: " "SelectedModules: " "Spo2: "; do
    grep -q -- "- $text[0-9.]* Second\$" "$used" || fail "$name: no \"$text\" line in $used"
  done
  [ "$(grep -cF "analysis-cli: the log $shared $why; this run logs to $used" "$dir/$name.err")" = 1 ] &&
    [ "$(grep -c "^analysis-cli: the log " "$dir/$name.err")" = 1 ] ||
    fail "$name: the terminal is not told once why the shared log was not used: $(cat "$dir/$name.err")"
  ! grep -qi log4cplus "$dir/$name.out" "$dir/$name.err" || fail "$name: log4cplus on the terminal"
}

# The shared log is a link to a file of the first user's: the first user's run
# logs to its own file beside it.
echo "the first user's file" >"$dir/elsewhere/first.txt"
rm "$shared"
ln -s "$dir/elsewhere/first.txt" "$shared"
run_case first "$logdir" "$dir/state-first" first

# The other user: the shared log and its own log beside it are links to files
# of that user's; its lines go to its own state folder.
state="$dir/state-other"
mkdir -p "$state"
echo "the other user's file" >"$dir/elsewhere/other.txt"
echo "the other user's own log" >"$dir/elsewhere/own.txt"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$state" "$dir/elsewhere/other.txt" "$dir/elsewhere/own.txt"
rm "$shared"
ln -s "$dir/elsewhere/other.txt" "$shared"
ln -sfn "$dir/elsewhere/own.txt" "$logdir/Analysis-$other.log"
run_case other "$state/Kestrov/Log" "$state" other
grep -q "The log $logdir/Analysis-$other.log $not_followed; this program logs here" "$state/Kestrov/Log/Analysis.log" ||
  fail "the run's log does not say why the user's own log was not used"

# Links leading nowhere: nothing is made where they lead.
rm "$shared" "$logdir/Analysis-$other.log"
ln -s "$dir/elsewhere/made.log" "$shared"
ln -s "$dir/elsewhere/made-own.log" "$logdir/Analysis-$other.log"
run_case other "$state/Kestrov/Log" "$state" dangling
[ ! -e "$dir/elsewhere/made.log" ] && [ ! -e "$dir/elsewhere/made-own.log" ] || fail "a dangling link's file was made"

# The log folder itself replaced by a link in the group's documents folder,
# to a folder the running user could write: nothing is made there, whoever
# runs, and the lines go to the user's state folder.
rm "$shared" "$logdir/Analysis-$other.log"
mkdir -p "$dir/elsewhere/logs"
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$dir/elsewhere/logs" || chmod g+w "$(dirname "$logdir")"
mv "$logdir" "$logdir.real"
ln -s "$dir/elsewhere/logs" "$logdir"
folder_refused="cannot be reached: $logdir is a symbolic link in a folder other users may write, which is not followed"
mkdir -p "$dir/state-first"
run_case first "$dir/state-first/Kestrov/Log" "$dir/state-first" folder-first "$folder_refused"
run_case other "$state/Kestrov/Log" "$state" folder-other "$folder_refused"
[ -z "$(ls -A "$dir/elsewhere/logs")" ] || fail "a file was made in the folder the log folder's link leads to"
echo "analysis-cli-log-links-test: ok"
