#!/usr/bin/env bash
# The report tools on a study of a data root whose personal or analysis
# database another user replaced: a FIFO, a folder, a dangling link or a
# second name (a hard link) in its place. report-pdf, report-word,
# report-stats and report-dialog each answer at once (a hang is ended and
# failed), exit 1 naming the file and why, print no log line on standard
# error, write no report and leave the plant as it was. Once the plant is
# gone the study is reported again.
set -euo pipefail
word=$1
pdf=$2
stats=$3
dialog=$4
makestudy=$5
templates=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "report-tools-db-plants-test: $*" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

out=$("$makestudy" --root "$work/root" --model J8 --hours 0.05 --seed 5 --default-analysis)
study=$(printf '%s\n' "$out" | sed -n 's/^record=//p')
personal=$(printf '%s\n' "$out" | sed -n 's/^personaldb=//p')
analysis=$(printf '%s\n' "$out" | sed -n 's/^analysisdb=//p')
[ -f "$personal" ] && [ -f "$analysis" ] || fail "make-study: $out"

# One tool once: its exit status in $work/NAME.rc, what it said in $work/NAME.err.
run() { # NAME
  set +e
  case $1 in
    pdf) timeout 120 "$pdf" --study "$study" --out "$work/out-pdf" ;;
    word) timeout 120 "$word" --study "$study" --template "$templates/all-markers.docx" --out "$work/out-word" ;;
    stats) timeout 120 "$stats" --study "$study" patient ;;
    dialog) timeout 120 "$dialog" --study "$study" --screenshot "$work/out-dialog.png" ;;
  esac >"$work/$1.out" 2>"$work/$1.err"
  echo $? >"$work/$1.rc"
  set -e
}
# What stands at a path, as find tells it (p FIFO, d folder, l link, f file) with its names.
shape() { find "$1" -maxdepth 0 -printf '%y %n\n'; }

run stats
[ "$(cat "$work/stats.rc")" = 0 ] || fail "the study as made: $(cat "$work/stats.err")"

plant() { # KIND PATH
  mv "$2" "$work/kept"
  case $1 in
    FIFO) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
    link) ln -s "$work/no-such-database" "$2" ;;
    hard-link)
      cp "$work/kept" "$2"
      ln "$2" "$work/second-name"
      ;;
  esac
}
unplant() { # PATH
  rm -rf "$1" "$work/second-name"
  mv "$work/kept" "$1"
}

for db in "$personal" "$analysis"; do
  for kind in FIFO folder link hard-link; do
    case $kind in
      FIFO) why="$db is not a plain file (a FIFO)" ;;
      folder) why="$db is not a plain file (a folder)" ;;
      link) why="$db is a symbolic link, which is not followed" ;;
      hard-link) why="$db has more than one name (a hard link)" ;;
    esac
    plant $kind "$db"
    planted=$(shape "$db")
    for name in pdf word stats dialog; do
      run $name
      rc=$(cat "$work/$name.rc")
      [ "$rc" != 124 ] || fail "report-$name waits on a $kind as $db"
      [ "$rc" = 1 ] || fail "report-$name with a $kind as $db exits $rc: $(cat "$work/$name.err")"
      grep -qxF "report-$name: refused: the study $study is not reported: $why" "$work/$name.err" ||
        fail "report-$name with a $kind as $db does not name it: $(cat "$work/$name.err")"
      if grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ \[' "$work/$name.err"; then
        fail "report-$name prints log lines: $(cat "$work/$name.err")"
      fi
    done
    [ ! -e "$work/out-pdf" ] && [ ! -e "$work/out-word" ] && [ ! -e "$work/out-dialog.png" ] ||
      fail "a report was written with a $kind as $db"
    [ "$(shape "$db")" = "$planted" ] || fail "the $kind at $db was changed: $(shape "$db")"
    unplant "$db"
    echo "a $kind as $(basename "$db"): refused by each tool, named"
  done
done

run stats
[ "$(cat "$work/stats.rc")" = 0 ] || fail "the study once the plants are gone: $(cat "$work/stats.err")"
echo ok
