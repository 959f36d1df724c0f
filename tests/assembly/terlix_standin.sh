#!/bin/sh
# Stand-in for the sub-modelling program TERLIX in tests. In the working folder it
# records its arguments ($0 first, one a line) in TERLIX.ARGS and the data file
# TERLIX.INP as it found it in TERLIX.SEEN, leaves a scratch model TERLIXEL.MOD
# (unless a file of that name is there), and then exits with the status in
# TERLIX_STANDIN_EXIT (default 0), or ends by the signal in TERLIX_STANDIN_SIGNAL.
{ printf '%s\n' "$0"; for a in "$@"; do printf '%s\n' "$a"; done; } > TERLIX.ARGS
if [ -f TERLIX.INP ]; then cp TERLIX.INP TERLIX.SEEN; fi
if [ ! -e TERLIXEL.MOD ]; then echo "TERLIX scratch model" > TERLIXEL.MOD; fi
if [ -n "${TERLIX_STANDIN_SIGNAL:-}" ]; then kill -s "$TERLIX_STANDIN_SIGNAL" $$; fi
exit "${TERLIX_STANDIN_EXIT:-0}"
