# The fixed environment of every whole run (sourced by run_case.sh and the scripts of runs/):
# e2e_environment RUN_FOLDER fills the array "environment" for env -i. HOME and KORVAL_INIDIR
# point into the run folder, KORVAL_TEST_FACTS fixes the clock (13-DEC-2014 10:20:30) and the
# computer, user, processor, system and adapter, and KORVAL_WINDOW_LOG records the window events
# in the working folder's windows.log. The sanitizer options of the caller are passed on.
e2e_environment() {
  environment=(
    "PATH=/usr/bin:/bin"
    "HOME=$1/home"
    "KORVAL_INIDIR=$1/ini"
    "KORVAL_WINDOW_LOG=$1/work/windows.log"
    "KORVAL_TEST_FACTS=clock=2014-12-13 10:20:30;computer=PC17;user=TESTER;processor=586;os=Linux 6.1.0;adapter=00:11:22:33:44:55"
    "LC_ALL=C"
  )
  [ -n "${ASAN_OPTIONS:-}" ] && environment+=("ASAN_OPTIONS=$ASAN_OPTIONS")
  [ -n "${UBSAN_OPTIONS:-}" ] && environment+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
  mkdir -p "$1/work" "$1/home" "$1/ini"
}

# For the scripts of runs/: e2e_start NAME makes the run folder $run (work/ the working folder,
# $work) with the fixed environment, removed at the exit together with a run still going in the
# background. e2e_background DIR [NAME=VALUE...] PROGRAM ARGS... starts the program in DIR, the
# variables added to its environment, with its terminal a fifo there that descriptor 3 writes
# ($background its process). e2e_wait_for FILE TEXT waits (60 s at the
# most: a loaded machine may be slow) until FILE holds TEXT. e2e_fail TEXT shows TEXT and the
# files of $shown and ends the script with status 1.
e2e_start() {
  run=$(mktemp -d "${TMPDIR:-/tmp}/korval-$1.XXXXXX")
  work=$run/work
  background=
  shown=()
  trap e2e_clean_up EXIT
  e2e_environment "$run"
}

e2e_clean_up() {
  exec 3>&- 2>/dev/null
  [ -n "$background" ] && kill "$background" 2>/dev/null && wait "$background" 2>/dev/null
  rm -rf "$run"
}

e2e_background() {
  local dir=$1
  shift
  mkfifo "$dir/terminal"
  (cd "$dir" && exec env -i "${environment[@]}" "$@" <terminal >stdout 2>stderr) &
  background=$!
  exec 3>"$dir/terminal"
}

e2e_wait_for() {
  for _ in $(seq 1200); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  e2e_fail "no \"$2\" in $1"
}

e2e_fail() {
  echo "FAILED: $*"
  for f in "${shown[@]}"; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}
