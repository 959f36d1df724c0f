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
