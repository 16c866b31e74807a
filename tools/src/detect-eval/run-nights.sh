#!/usr/bin/env bash
# The eight-hour accuracy runs of detect-eval: writes the nights of the
# targets (seeds 1, 2, 3 at AHI 30 with bad data, and one RQ600A night) into
# DIR (default: a new temporary folder), the leg and heart nights (PLMI 25
# with cardiac events, seeds 1 to 3) and the heart nights of other sleepers
# (varied traits and background, AHI 20, seeds 91 to 94) and the hard heart
# nights (bad data, AHI 40, PLMI 30, seeds 141 to 147), and prints every
# family's table for each. Takes a few minutes; not part of the CI test run.
#   tools/src/detect-eval/run-nights.sh [DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
case "${1:-}" in
  -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
  -*) sed -n '2,9p' "$0" >&2; exit 2 ;;
esac
dir=${1:-$(mktemp -d)}
mkdir -p "$dir"
nights=("seed1:--seed 1" "seed2:--seed 2" "seed3:--seed 3" "rq600a:--seed 1 --model RQ600A")
for night in "${nights[@]}"; do
  name=${night%%:*}
  options=${night#*:}
  if [ ! -d "$dir/$name" ]; then
    # shellcheck disable=SC2086
    "$root/tools/synth-night" --hours 8 --ahi 30 --bad-data $options "$dir/$name"
  fi
  for family in resp spo2 snore baddata; do
    echo "== $name $family"
    "$root/tools/detect-eval" "$family" "$dir/$name" || true
  done
done
# The leg and heart nights: PLMI 25 with cardiac events, seeds 1, 2, 3.
for seed in 1 2 3; do
  name=heart$seed
  if [ ! -d "$dir/$name" ]; then
    "$root/tools/synth-night" --hours 8 --plmi 25 --cardiac-events --seed "$seed" "$dir/$name"
  fi
  for family in leg ecg; do
    echo "== $name $family"
    "$root/tools/detect-eval" "$family" "$dir/$name" || true
  done
done
# Heart nights of other sleepers: traits and background drawn from the seed,
# apneas and hypopneas after which the sinus rate jumps, seeds 91 to 94.
for seed in 91 92 93 94; do
  name=sleeper$seed
  if [ ! -d "$dir/$name" ]; then
    "$root/tools/synth-night" --hours 8 --seed "$seed" --vary-subject --rich-background --cardiac-events \
      --ahi 20 --plmi 15 "$dir/$name"
  fi
  echo "== $name ecg"
  "$root/tools/detect-eval" ecg "$dir/$name" || true
done
# Hard heart nights: clipped, flat and humming ECG stretches among the bad
# data, more apneas and leg movements, seeds 141 to 147.
for seed in 141 142 143 144 145 146 147; do
  name=hard$seed
  if [ ! -d "$dir/$name" ]; then
    "$root/tools/synth-night" --hours 8 --seed "$seed" --vary-subject --rich-background --cardiac-events \
      --bad-data --ahi 40 --plmi 30 "$dir/$name"
  fi
  echo "== $name ecg"
  "$root/tools/detect-eval" ecg "$dir/$name" || true
done
