#!/usr/bin/env bash
# Files the program only reads are opened for reading: with the start-up command file, an
# argument file, an interface file and a command-input file that the user may read but not write,
# a run reads each of them (READ, SET COMMAND-INPUT-FILE and "#") without "ACCESS NOT ALLOWED".
# Run as root, the program runs as the user nobody, for whom the files are not writable.
#   read_only_inputs.sh KORVAL
set -u
korval=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
source "$here/../environment.sh"
e2e_start read-only
shown=("$work/KORVAL.MLG" "$work/stderr")
cp "$here/../cases/read_interface_file/files/T12.FEM" "$work/"
printf '%% READ AT START-UP\n' >"$work/KORVAL.INI"
printf '[KORVAL]\n/HEADER=NONE\n' >"$work/korval.arg"
printf 'ASSEMBLY NEW 7\n' >"$work/MORE.JNL"
printf 'READ 12\nEND\nSET COMMAND-INPUT-FILE\nMORE\nEND\n#\n\nEXIT\n' >"$work/terminal"
chmod 0444 "$work"/T12.FEM "$work"/KORVAL.INI "$work"/korval.arg "$work"/MORE.JNL

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || exit 77
  chmod 0755 "$run"
  chmod 0777 "$work" "$run/home" "$run/ini"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
(cd "$work" && env -i "${environment[@]}" "${as_user[@]}" "$korval" /INTERFACE=COMMAND /ARGFILE=korval.arg \
  /NAME=M /STATUS=NEW <terminal >stdout 2>stderr)
status=$?

[ "$status" -eq 0 ] || e2e_fail "the run ended with status $status"
grep -q "ACCESS NOT ALLOWED\|ERROR WHEN OPENING" "$work/KORVAL.MLG" && e2e_fail "a file was refused"
grep -q "READ AT START-UP" "$work/KORVAL.MLG" || e2e_fail "the start-up command file was not read"
grep -q "TAVEX" "$work/KORVAL.MLG" && e2e_fail "the argument file's /HEADER=NONE was not read"
grep -q "4 NODES READ" "$work/KORVAL.MLG" || e2e_fail "the interface file was not read"
grep -q "^ ASSEMBLY NEW 7" "$work/M.JNL" || e2e_fail "the command-input file was not read"
exit 0
