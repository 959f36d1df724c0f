#!/usr/bin/env bash
# Two runs on one model: the first run keeps the model M open, reading its commands from a fifo,
# with a live journal beside the file (a pool of 4 buffers makes it write records back before any
# save). A second run, started in another folder on the same model, must be refused at once with
# a message that names the file and says it is in use, end with status 1, and leave the model
# file and its journal as they were. The first run then goes on and saves normally: the model
# reopens without the message of an abnormal close and holds what the first run read.
#   two_runs_one_model.sh KORVAL
set -u
korval=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
source "$here/../environment.sh"
run=$(mktemp -d "${TMPDIR:-/tmp}/korval-two-runs.XXXXXX")
first_pid=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null && wait "$first_pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
e2e_environment "$run"
one=$run/work
two=$run/second
mkdir -p "$two"
cp "$here/../cases/read_interface_file/files/T12.FEM" "$one/"

fail() {
  echo "FAILED: $*"
  for f in "$one/KORVAL.MLG" "$two/KORVAL.MLG"; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

# Waits until file holds text (60 s at most: a loaded machine may be slow).
wait_for() {
  for _ in $(seq 1200); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no \"$2\" in $1"
}

mkfifo "$one/terminal"
(cd "$one" && exec env -i "${environment[@]}" KORVAL_TEST_POOL=4 "$korval" /INTERFACE=COMMAND /NOHEADER \
  /NAME=M /STATUS=NEW <terminal >stdout 2>stderr) &
first_pid=$!
exec 3>"$one/terminal"
printf 'READ 12\nEND\n' >&3
wait_for "$one/KORVAL.MLG" "LOAD CASES READ"
[ -f "$one/M.MOD-journal" ] || fail "the first run has no live journal"
model_before=$(cksum <"$one/M.MOD")
journal_before=$(cksum <"$one/M.MOD-journal")

started=$(date +%s)
(cd "$two" && env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /PREFIX=../work/ /NAME=M \
  /STATUS=OLD </dev/null >stdout 2>stderr)
status=$?
[ "$status" -eq 1 ] || fail "the second run ended with status $status"
[ $(($(date +%s) - started)) -le 20 ] || fail "the second run waited for the model"
grep -q "ERROR WHEN OPENING MODEL" "$two/KORVAL.MLG" || fail "no open failure"
grep -q "\.\./work/M\.MOD" "$two/KORVAL.MLG" || fail "the message does not name the model file"
grep -q "604:FILE IN USE BY ANOTHER RUN" "$two/KORVAL.MLG" || fail "the message does not say the file is in use"
[ "$(cksum <"$one/M.MOD")" = "$model_before" ] || fail "the model file changed under the first run"
[ "$(cksum <"$one/M.MOD-journal")" = "$journal_before" ] || fail "the journal changed under the first run"

printf 'EXIT\n' >&3
exec 3>&-
wait "$first_pid"
status=$?
first_pid=
[ "$status" -eq 0 ] || fail "the first run ended with status $status"
[ -f "$one/M.MOD-journal" ] && fail "the first run's save left its journal"

printf 'ASSEMBLY OLD 12\nEXIT\n' >"$two/again"
(cd "$one" && env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M /STATUS=OLD \
  <"$two/again" >stdout 2>stderr)
status=$?
[ "$status" -eq 0 ] || fail "the reopen ended with status $status"
grep -q "ABNORMALLY CLOSED" "$one/KORVAL.MLG" && fail "the reopened model was not saved normally"
grep -q "DONOT EXIST" "$one/KORVAL.MLG" && fail "superelement 12 is gone"
exit 0
