#!/usr/bin/env bash
# Memory that runs out inside a command: READ of a grid of 90,601 nodes with the virtual memory of
# the process limited to what the program takes once its model is open, plus a margin that shrinks
# (8 MB down to 256 KB) until the reading runs out of it; every run above that margin must end as a
# clean run, since READ keeps its memory bounded and needs little more than the open model. The command
# ends with "41:INSUFFICIENT VIRTUAL MEMORY", the run through the emergency save with the model
# file rolled back to its last save point and status 1, never with an abort; the model then opens
# as one not saved, without the superelement that was being read.
#
# A program built with the address sanitizer cannot run under a limit of its virtual memory: the
# script then does not apply (77); "make test" runs it on the benchmarks' build as well.
#   memory_limit.sh KORVAL   (the grid generator ifgen lies in tests/ifgen/ beside KORVAL)
set -u
korval=$(readlink -f "$1")
ifgen=$(dirname "$korval")/tests/ifgen/ifgen
grep -q __asan_init "$korval" && { echo "not applicable: $korval is built with the address sanitizer"; exit 77; }
[ -x "$ifgen" ] || { echo "no grid generator $ifgen"; exit 1; }
here=$(dirname "$(readlink -f "$0")")
source "$here/../environment.sh"
e2e_start memory
shown=("$work/KORVAL.MLG" "$work/stderr")
"$ifgen" --type 1 --shell 300,300 --output "$work/T1.FEM" >/dev/null || e2e_fail "ifgen failed"

# Runs the program once in the working folder with the lines of $1 as its terminal: its status.
run_with() {
  printf "$1" >"$work/terminal.in"
  shift
  (cd "$work" && "$@" && exec env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M \
    /STATUS=OLD <terminal.in >stdout 2>stderr)
}

# What the program takes with its model open: its peak virtual memory at the first prompt.
e2e_background "$work" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M /STATUS=NEW
e2e_wait_for "$work/KORVAL.MLG" "^> "
peak=$(awk '/^VmPeak:/ { print $2 }' "/proc/$background/status")
printf 'EXIT\n' >&3
exec 3>&-
wait "$background" || e2e_fail "the measuring run failed"
background=
[ -n "$peak" ] || e2e_fail "no peak memory of the program"

# The model as the measuring run left it, put back before each try.
mkdir "$work/saved" && cp "$work"/M.MOD "$work"/M.JNL "$work/saved/" || e2e_fail "cannot keep the model"
status=0
for margin in 8192 4096 2048 1024 512 256; do
  cp "$work"/saved/M.MOD "$work"/saved/M.JNL "$work/" || e2e_fail "cannot restore the model"
  rm -f "$work/M.MOD-journal"
  run_with 'READ 1\nEND\nEXIT\n' ulimit -v $((peak + margin))
  status=$?
  [ "$status" -eq 0 ] || break
  grep -q "SYSTEM ERROR" "$work/KORVAL.MLG" && e2e_fail "a system error with a margin of $margin KB"
done
[ "$status" -eq 1 ] || e2e_fail "the run under the limit ended with status $status"
grep -q "41:INSUFFICIENT VIRTUAL MEMORY" "$work/KORVAL.MLG" || e2e_fail "no message of the memory"
grep -q "MODEL FILE ROLLED BACK TO ITS LAST SAVE" "$work/KORVAL.MLG" || e2e_fail "the model file was not rolled back"
grep -q "SYSTEM ERROR" "$work/KORVAL.MLG" && e2e_fail "a system error"
[ -f "$work/M.MOD-journal" ] && e2e_fail "the journal was left"

run_with 'ASSEMBLY OLD 1\n..\nEXIT\n' true
status=$?
[ "$status" -eq 0 ] || e2e_fail "the reopen ended with status $status"
grep -q "NOT SAVED AT ALL  =      1" "$work/KORVAL.MLG" || e2e_fail "the reopen does not report the unsaved run"
grep -q "SUPER ELEMENT TYPE      1 DONOT EXIST" "$work/KORVAL.MLG" ||
  e2e_fail "the superelement being read survived the roll-back"
exit 0
