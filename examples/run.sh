#!/usr/bin/env bash
# Runs korval on the bundled example: the options of korval.arg and the
# command line, listed as the program stored them.
#   ./run.sh PATH-TO-KORVAL
set -eu
korval=$(readlink -f "${1:-$(dirname "$0")/../build/release/korval}")
cd "$(dirname "$0")"
exec "$korval" /ARGFILE=korval.arg /ARGINFO=ALL /STATUS=NEW "/NAME=frame model"
