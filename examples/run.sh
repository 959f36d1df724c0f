#!/usr/bin/env bash
# Runs korval on the bundled example in a fresh folder out/, twice:
#  1. commands.JNL reads the two first-level superelements T1.FEM and T2.FEM,
#     creates the assembly superelement 3 and includes both: the first as it
#     is, the second turned a quarter about Z and moved 6 along X, so that its
#     edge meets the first one's edge at x = 4 and three super nodes couple;
#  2. reopen.JNL opens the saved model again and checks the second include
#     once more: now every super node of superelement 2 finds its node.
# The command log, the message log and the model file are left in out/.
#   ./run.sh PATH-TO-KORVAL
set -eu
korval=$(readlink -f "${1:-$(dirname "$0")/../build/release/korval}")
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$here/out"
mkdir -p "$here/out"
cp "$here/commands.JNL" "$here/reopen.JNL" "$here/korval.arg" "$here"/T*.FEM "$here/out/"
cd "$here/out"
"$korval" /ARGFILE=korval.arg /INTERFACE=COMMAND /NAME=frame /STATUS=NEW \
  /COMMAND-FILE=commands /FORCED-EXIT </dev/null
"$korval" /ARGFILE=korval.arg /INTERFACE=COMMAND /NAME=frame /STATUS=OLD \
  /COMMAND-FILE=reopen /FORCED-EXIT </dev/null
echo "---- out/frame.JNL, the command log (one block for each run):"
cat frame.JNL
echo "---- out/KORVAL.MLG, the second run's session transcript, is kept beside it."
