#!/usr/bin/env bash
# Runs korval on the bundled example in the folder out/: the model "frame" is
# made (or opened, when an earlier run left it), the commands of commands.JNL
# are read from the command-input file, and the command log, the message log
# and the model file are left in out/.
#   ./run.sh PATH-TO-KORVAL
set -eu
korval=$(readlink -f "${1:-$(dirname "$0")/../build/release/korval}")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/out"
cp "$here/commands.JNL" "$here/korval.arg" "$here/out/"
cd "$here/out"
"$korval" /ARGFILE=korval.arg /INTERFACE=COMMAND /NAME=frame /STATUS=UNKNOWN \
  /COMMAND-FILE=commands /FORCED-EXIT </dev/null
echo "---- out/frame.JNL, the command log (one block for each run so far):"
cat frame.JNL
echo "---- out/KORVAL.MLG, the session transcript, is kept beside it."
