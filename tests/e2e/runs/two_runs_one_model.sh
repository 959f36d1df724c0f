#!/usr/bin/env bash
# Two runs on one model: the first run keeps the model M open, reading its commands from a fifo,
# with a live journal beside the file (a pool of 4 buffers makes it write records back before any
# save). A second run, started in another folder on the same model, must be refused at once with
# a message that names the file and says it is in use, end with status 1, and leave the model
# file and its journal as they were. SET MODEL-FILE hands the lock from the model given up to the
# one it opens. The first run then saves normally: the model reopens without the message of an
# abnormal close and holds what the first run read.
#   two_runs_one_model.sh KORVAL
set -u
korval=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
source "$here/../environment.sh"
e2e_start two-runs
two=$run/second
mkdir -p "$two"
shown=("$work/KORVAL.MLG" "$two/KORVAL.MLG")
cp "$here/../cases/read_interface_file/files/T12.FEM" "$work/"

# Runs the program once in the second folder with no input: its exit status.
second_run() {
  (cd "$two" && env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /PREFIX=../work/ "$@" \
    </dev/null >stdout 2>stderr)
}

e2e_background "$work" KORVAL_TEST_POOL=4 "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M /STATUS=NEW
printf 'READ 12\nEND\n' >&3
e2e_wait_for "$work/KORVAL.MLG" "LOAD CASES READ"
[ -f "$work/M.MOD-journal" ] || e2e_fail "the first run has no live journal"
model_before=$(cksum <"$work/M.MOD")
journal_before=$(cksum <"$work/M.MOD-journal")

started=$(date +%s)
second_run /NAME=M /STATUS=OLD
status=$?
[ "$status" -eq 1 ] || e2e_fail "the second run ended with status $status"
[ $(($(date +%s) - started)) -le 20 ] || e2e_fail "the second run waited for the model"
grep -q "ERROR WHEN OPENING MODEL" "$two/KORVAL.MLG" || e2e_fail "no open failure"
grep -q "\.\./work/M\.MOD" "$two/KORVAL.MLG" || e2e_fail "the message does not name the model file"
grep -q "604:FILE IN USE BY ANOTHER RUN" "$two/KORVAL.MLG" || e2e_fail "the message does not say the file is in use"
[ "$(cksum <"$work/M.MOD")" = "$model_before" ] || e2e_fail "the model file changed under the first run"
[ "$(cksum <"$work/M.MOD-journal")" = "$journal_before" ] || e2e_fail "the journal changed under the first run"

# SET MODEL-FILE hands the lock over: M is saved and free, the new model M2 is held.
printf 'SET MODEL-FILE\n\nM2\nNEW\n' >&3
e2e_wait_for "$work/KORVAL.MLG" "' ' M2 NEW"
second_run /NAME=M2 /STATUS=OLD
status=$?
[ "$status" -eq 1 ] || e2e_fail "the second run on the model taken by SET MODEL-FILE ended with status $status"
grep -q "604:FILE IN USE BY ANOTHER RUN" "$two/KORVAL.MLG" || e2e_fail "the model taken by SET MODEL-FILE is not held"
second_run /NAME=M /STATUS=OLD
status=$?
[ "$status" -eq 0 ] || e2e_fail "the model given up by SET MODEL-FILE did not open: status $status"

printf 'EXIT\n' >&3
exec 3>&-
wait "$background"
status=$?
background=
[ "$status" -eq 0 ] || e2e_fail "the first run ended with status $status"
[ -f "$work/M.MOD-journal" ] && e2e_fail "the first run's save left its journal"

printf 'ASSEMBLY OLD 12\nEXIT\n' >"$two/again"
(cd "$work" && env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M /STATUS=OLD \
  <"$two/again" >stdout 2>stderr)
status=$?
[ "$status" -eq 0 ] || e2e_fail "the reopen ended with status $status"
grep -q "ABNORMALLY CLOSED" "$work/KORVAL.MLG" && e2e_fail "the reopened model was not saved normally"
grep -q "DONOT EXIST" "$work/KORVAL.MLG" && e2e_fail "superelement 12 is gone"
exit 0
