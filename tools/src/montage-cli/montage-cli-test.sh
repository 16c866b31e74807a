#!/usr/bin/env bash
# Checks files written by montage-cli with outside tools (xmllint, sqlite3, cmp)
# and the channel codes of the suite's own montages against each model's table.
#   montage-cli-test.sh MONTAGE_CLI STUDYSTORE_PROBE SHIPPED_PROTOCOL_XML
set -euo pipefail
cli=$1
probe=$2
shipped=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
xpath() { xmllint --xpath "$1" "$2" 2>/dev/null || true; }

proto=$work/Protocol.xml
cp "$shipped" "$proto"
"$probe" create-sys "$work/SysDB" >/dev/null

# usage: --help writes the usage and nothing else; a wrong argument exits 2
"$cli" --help | grep -q '^usage: montage-cli' || fail "--help prints no usage"
rc=0; "$cli" new --protocol "$proto" --model J8 --name X >/dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "a model name instead of a code exited $rc"
cmp -s "$shipped" "$proto" || fail "a usage error changed the file"

# the montages of a model, in file order
[ "$("$cli" protocols --protocol "$proto" --model 0x60004 | paste -sd,)" = "Standard,CPAP titration" ] ||
  fail "protocols of the J8 Pro are wrong"

# every J8-family default montage names only channels of its model's table
declare -A models=([0x60001]="J8" [0x60002]="J8 Plus" [0x60003]="J8 Elite" [0x60004]="J8 Pro")
for model in 0x60001 0x60002 0x60003 0x60004; do
  name=${models[$model]}
  default=$(xpath "string(/Devices/Device[@name='$name']/Protocol[@default!='0'][1]/@name)" "$proto")
  [ -n "$default" ] || { fail "$name has no default montage"; continue; }
  codes=$("$cli" channels --protocol "$proto" --sysdb "$work/SysDB" --model "$model" --montage "$default" 2>"$work/err")
  [ -s "$work/err" ] && fail "$name \"$default\": $(cat "$work/err")"
  known=" $(sqlite3 "$work/SysDB" "select WaveNumber from ${name// /}ChannelInfoTable" | tr '\n' ' ') "
  [ "$(wc -w <<<"$codes")" -gt 5 ] || fail "$name \"$default\" has only '$codes'"
  for code in $codes; do
    [[ "$known" == *" $code "* ]] || fail "$name \"$default\": code $code is not a channel of the model"
  done
done

# a new montage: four empty groups in order, well-formed, no byte-order mark
"$cli" new --protocol "$proto" --model 0x60004 --name "Night 2"
xmllint --noout "$proto" || fail "the file is not well-formed after new"
[ "$(head -c5 "$proto")" = "<?xml" ] || fail "the file does not start with <?xml"
new="/Devices/Device[@name='J8 Pro']/Protocol[@name='Night 2']"
[ "$(xpath "count($new/*)" "$proto")" = 4 ] || fail "the new montage lacks its four groups"
groups=(Main ECG Elite_EEG Pro_EEG)
for i in 1 2 3 4; do
  [ "$(xpath "name($new/*[$i])" "$proto")" = "${groups[$((i - 1))]}" ] || fail "group $i is not ${groups[$((i - 1))]}"
done
before=$(sha1sum <"$proto")
rc=0; "$cli" new --protocol "$proto" --model 0x60004 --name "Night 2" 2>"$work/err" || rc=$?
[ "$rc" -ne 0 ] || fail "a taken name was accepted"
grep -q 'A montage of this name exists already' "$work/err" || fail "a taken name gave no message: $(cat "$work/err")"
[ "$(sha1sum <"$proto")" = "$before" ] || fail "a refused name changed the file"

# an edit saved: the ticked labels land in their groups
"$cli" edit --protocol "$proto" --model 0x60004 --montage "Night 2" --toolbar Flow-T --toolbar Flow-T \
  --tick Sound --tick SPO2 --tick C4-M1 --tick E1-M2 --tick CPAP --save >/dev/null
xmllint --noout "$proto" || fail "the file is not well-formed after edit"
[ "$(head -c5 "$proto")" = "<?xml" ] || fail "the edited file does not start with <?xml"
[ "$(xpath "string($new/Main)" "$proto")" = "Sound;SPO2;" ] || fail "Main is '$(xpath "string($new/Main)" "$proto")'"
[ "$(xpath "string($new/Pro_EEG)" "$proto")" = "C4-M1;E1-M2;" ] || fail "Pro_EEG is wrong"
[ "$(xpath "string($new/@CPAP)" "$proto")" = 1 ] || fail "CPAP is not 1"
[ "$(xpath "string(/Devices/Device[@name='J8 Pro']/Protocol[@name='Standard']/Main)" "$proto")" = \
  "Flow;Flow-T;Sound;Chest-Effort;Abdomen-Effort;SPO2;" ] || fail "another montage changed"

# a save into a read-only folder fails and leaves the file byte for byte
cp "$proto" "$work/before.xml"
chmod 755 "$work"
mkdir "$work/ro"
cp "$proto" "$work/ro/Protocol.xml"
chmod 644 "$work/ro/Protocol.xml"
chmod 555 "$work/ro"
run=()
if [ "$(id -u)" -eq 0 ]; then
  # root writes anywhere: the save runs as an ordinary user.
  if command -v setpriv >/dev/null; then run=(setpriv --reuid=nobody --regid=nogroup --clear-groups); else run=(skip); fi
fi
if [ "${run[0]:-}" != skip ]; then
  rc=0
  "${run[@]}" "$cli" edit --protocol "$work/ro/Protocol.xml" --model 0x60004 --montage "Night 2" \
    --untick Sound --save >/dev/null 2>"$work/err" || rc=$?
  [ "$rc" -ne 0 ] || fail "a save into a read-only folder exited 0"
  cmp -s "$work/ro/Protocol.xml" "$work/before.xml" || fail "a failed save changed the file"
  [ "$(ls -A "$work/ro")" = Protocol.xml ] || fail "a failed save left files behind: $(ls -A "$work/ro")"
else
  echo "note: read-only check skipped (root without setpriv)"
fi

# the editor window off screen
shot=$work/editor.png
"$cli" editor --protocol "$proto" --sysdb "$work/SysDB" --model 0x60004 --montage "CPAP titration" \
  --screenshot "$shot" >/dev/null 2>"$work/err" || fail "editor --screenshot failed: $(cat "$work/err")"
[ "$(head -c8 "$shot" | xxd -p)" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG"

[ "$failures" -eq 0 ] || exit 1
echo "montage-cli: all checks passed"
