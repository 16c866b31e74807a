#!/usr/bin/env bash
# CTest fuzz-plugins-briefly: each plug-in fuzz target for a few seconds
# (FUZZ_SECONDS, default 5) on its seeds: the card targets' cut from mkcard
# cards with their dictionaries, the EDF import's the import tests' fixtures.
#   fuzz-briefly-test.sh PYTHON MKCARD BIN_DIR WORKDIR
set -euo pipefail
python=$1 mkcard=$2 bin=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${FUZZ_SECONDS:-5}
rm -rf "$work/seeds"
mkdir -p "$work/seeds"
"$python" "$here/make-corpus" "$mkcard" "$work/seeds" >/dev/null
"$python" "$root/plugins/edf/tests/fixtures/make_edf_fixtures.py" "$work/seeds/EdfImportFuzz"
failed=0
for fuzz in SdIndexFuzz SdRingFuzz TfCardFuzz EdfImportFuzz; do
  extra=(-max_len=70000)
  case $fuzz in
    Sd*) extra+=(-dict="$here/sd.dict") ;;
    Tf*) extra+=(-dict="$here/tf.dict") ;;
  esac
  echo "== $fuzz"
  mkdir -p "$work/$fuzz"
  "$root/scripts/fuzz-briefly" "$bin/$fuzz" "$seconds" "$work/$fuzz" "$work/seeds/$fuzz" "${extra[@]}" || failed=1
done
exit $failed
