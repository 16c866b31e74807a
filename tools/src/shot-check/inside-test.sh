#!/usr/bin/env bash
# shot-check --inside on small drawn rows: one picture (ffmpeg draws it in
# exact colours) of four 60 x 20 rows, each a black curve with a grey grid
# line through it; each row is read with the curve's colour given and with
# the colour found; the rows that leave must be named, no other. Then
# --curve on rows that hold their curve along the page or lack a stretch of
# it, and --sparse on a dense trace and a block.
#   inside-test.sh SHOT_CHECK
set -uo pipefail
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
line() { echo "drawbox=x=$1:y=$2:w=$3:h=$4:color=black:t=fill"; }
# expect_named PICTURE FILTERS WANTED WHAT ARGS...: ffmpeg draws PICTURE from
# FILTERS, shot-check reads it with ARGS, and the rows it names must be
# WANTED, no other; otherwise WHAT they were named as, the cases and its output.
expect_named() {
  local picture=$dir/$1 drawn=$2 want=$3 what=$4 named
  shift 4
  ffmpeg -v error -y -f lavfi -i "$drawn" -frames:v 1 "$picture" || { echo "shot-check-inside: ffmpeg"; exit 1; }
  "$check" "$picture" "$@" >"$dir/out" 2>&1
  named=$(grep -o 'row ([0-9, ]*)' "$dir/out" | sed 's/^row //' | tr '\n' ' ')
  if [ "$named" != "$want" ]; then
    echo "shot-check-inside: rows named as $what: \"$named\", wanted \"$want\""
    for entry in "${cases[@]}"; do echo "  row at ${entry%%|*}: $(echo "$entry" | cut -d'|' -f2)"; done
    cat "$dir/out"
    exit 1
  fi
}
# top of the row | what it shows | its curve | leaves its row
cases=(
  "0|a trace inside the row|$(line 0 10 60 1)|no"
  "20|a tall peak's tip on the top line|$(line 0 30 60 1),$(line 20 20 2 11)|no"
  "40|a swing cut off at both edges|$(line 0 50 60 1),$(line 20 40 1 20)|yes"
  "60|a curve run off along the top|$(line 0 60 20 1),$(line 20 60 1 11),$(line 20 70 40 1)|yes"
  "80|tall peaks' tips on the top line in a third of its columns|$(line 0 90 60 1)$(for x in 2 8 14 20 26 32 38 44 50 56; do printf ',%s' "$(line $x 80 2 11)"; done)|no"
  "100|a curve run off along the top in 6 columns|$(line 0 110 27 1),$(line 27 100 1 11),$(line 27 100 6 1),$(line 33 100 1 11),$(line 33 110 27 1)|yes"
)
filters="color=c=white:s=60x120,format=rgb24,drawbox=x=30:y=0:w=1:h=120:color=0x808080:t=fill"
args=()
wanted=""
for entry in "${cases[@]}"; do
  IFS='|' read -r top name curve leaves <<<"$entry"
  filters+=",$curve"
  args+=(--inside "0,$top,60,20:000000" --inside "0,$top,60,20")
  [ "$leaves" = yes ] && wanted+="(0, $top, 60, 20) (0, $top, 60, 20) "
done
expect_named rows.png "$filters" "$wanted" leaving "${args[@]}"
# --curve: rows of one page, each a black curve over a grey grid line; the
# rows that lack a stretch of the page must be named, no other.
# top of the row | what it shows | its curve | lacks its curve
cases=(
  "0|a curve along the page|$(line 0 10 60 1)|no"
  "20|no curve, the grid line only||yes"
  "40|a curve for a short stretch|$(line 0 50 10 1)|yes"
  "60|the first 40 % of the page empty|$(line 24 70 36 1)|yes"
  "80|a curve broken by a 3-px sweep line|$(line 0 90 40 1),$(line 43 90 17 1)|no"
)
filters="color=c=white:s=60x100,format=rgb24,drawbox=x=30:y=0:w=1:h=100:color=0x808080:t=fill"
args=()
wanted=""
for entry in "${cases[@]}"; do
  IFS='|' read -r top name curve lacks <<<"$entry"
  [ -n "$curve" ] && filters+=",$curve"
  args+=(--curve "0,$top,60,20:000000")
  [ "$lacks" = yes ] && wanted+="(0, $top, 60, 20) "
done
expect_named curves.png "$filters" "$wanted" "lacking their curve" "${args[@]}"
# --sparse: a dense trace along the whole page passes, a third of the page
# saturated into a block fails.
cases=()
expect_named sparse.png "color=c=white:s=60x40,format=rgb24,drawbox=x=30:y=0:w=1:h=40:color=0x808080:t=fill,$(
  line 0 8 60 3),$(line 0 20 20 20)" "(0, 20, 60, 20) " blocks \
  --sparse 0,0,60,20 --sparse 0,20,60,20
echo "shot-check-inside: ok"
