#!/usr/bin/env bash
# Memory that runs out inside a command: READ of a grid of 90,601 nodes with the virtual memory of
# the process limited to what the program takes once its model is open, plus 8 MB. The command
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
run=$(mktemp -d "${TMPDIR:-/tmp}/korval-memory.XXXXXX")
first_pid=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null && wait "$first_pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
e2e_environment "$run"
work=$run/work
"$ifgen" --type 1 --shell 300,300 --output "$work/T1.FEM" >/dev/null || { echo "ifgen failed"; exit 1; }

fail() {
  echo "FAILED: $*"
  cat "$work/KORVAL.MLG" "$work/stderr" 2>/dev/null
  exit 1
}

# What the program takes with its model open: its peak virtual memory at the first prompt.
mkfifo "$work/terminal"
(cd "$work" && exec env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M /STATUS=NEW \
  <terminal >stdout 2>stderr) &
first_pid=$!
exec 3>"$work/terminal"
for _ in $(seq 1200); do
  grep -q "^> " "$work/KORVAL.MLG" 2>/dev/null && break
  sleep 0.05
done
peak=$(awk '/^VmPeak:/ { print $2 }' "/proc/$first_pid/status")
printf 'EXIT\n' >&3
exec 3>&-
wait "$first_pid" || fail "the measuring run failed"
first_pid=
[ -n "$peak" ] || fail "no peak memory of the program"

printf 'READ 1\nEND\nEXIT\n' >"$work/terminal.in"
(cd "$work" && ulimit -v $((peak + 8192)) && exec env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND \
  /NOHEADER /NAME=M /STATUS=OLD <terminal.in >stdout 2>stderr)
status=$?
[ "$status" -eq 1 ] || fail "the run under the limit ended with status $status"
grep -q "41:INSUFFICIENT VIRTUAL MEMORY" "$work/KORVAL.MLG" || fail "no message of the memory"
grep -q "MODEL FILE ROLLED BACK TO ITS LAST SAVE" "$work/KORVAL.MLG" || fail "the model file was not rolled back"
grep -q "SYSTEM ERROR" "$work/KORVAL.MLG" && fail "a system error"
[ -f "$work/M.MOD-journal" ] && fail "the journal was left"

printf 'ASSEMBLY OLD 1\n..\nEXIT\n' >"$work/terminal.in"
(cd "$work" && exec env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M /STATUS=OLD \
  <terminal.in >stdout 2>stderr)
status=$?
[ "$status" -eq 0 ] || fail "the reopen ended with status $status"
grep -q "NOT SAVED AT ALL  =      1" "$work/KORVAL.MLG" || fail "the reopen does not report the unsaved run"
grep -q "SUPER ELEMENT TYPE      1 DONOT EXIST" "$work/KORVAL.MLG" ||
  fail "the superelement being read survived the roll-back"
exit 0
