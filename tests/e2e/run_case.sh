#!/usr/bin/env bash
# Runs the korval program once on one case folder and compares what it wrote
# with the case's expected files.
#
#   run_case.sh [--ifgen IFGEN] [--pty KORVAL_PTY] KORVAL CASE_DIR
#                  compare (exit 0 when everything matches)
#   run_case.sh --refresh [...] KORVAL CASE_DIR  rewrite the case's expected files
#
# A case folder holds:
#   args           the command line, one argv word per line (may be empty)
#   stdin          optional: standard input (else /dev/null)
#   pty            optional, in place of stdin: the run is on a pseudo-terminal,
#                  driven by this korval_pty script (expect, send, interrupt,
#                  eof); its standard output is the terminal's transcript,
#                  which is not compared (the script's expect steps check it)
#   env            optional: NAME=VALUE lines added to (or replacing) the fixed environment
#   setup          optional: bash lines run in the run folder just before the program, in its
#                  shell (limits of the process such as ulimit -f, links to devices)
#   files/         optional: input files, copied into the run folder first
#   ifgen          optional: one ifgen command line per line (its arguments),
#                  run in the run folder before the first run
#   mask           optional: sed expressions applied to every output before comparing
#   second/        optional: args, stdin (or pty) and setup of a second run in the
#                  same folder after the first (a model reopened, a command log appended to)
#   expected/status  the exit status
#   expected/stdout  standard output
#   expected/stderr  optional: standard error
#   expected/second.status, expected/second.stdout, expected/second.stderr
#                    the same of the second run
#   expected/absent  optional: names of files, one a line, that the runs must
#                    not leave in their folder
#   expected/NAME    any other file: the file NAME that the run (or the second
#                    run) must leave in its folder (windows.log is the
#                    window-event log, which both runs append to)
#
# The run gets a fresh temporary folder as working directory and home, no
# terminal (unless the case has a pty script), and a fixed environment: the
# clock and system facts come from KORVAL_TEST_FACTS, the window events go to
# windows.log.
set -u

refresh=0
ifgen=""
pty=""
while [ $# -gt 2 ]; do
  case "$1" in
    --refresh) refresh=1; shift ;;
    --ifgen) ifgen=$(readlink -f "$2"); shift 2 ;;
    --pty) pty=$(readlink -f "$2"); shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || { echo "usage: $0 [--refresh] [--ifgen IFGEN] [--pty KORVAL_PTY] KORVAL CASE_DIR" >&2; exit 2; }
korval=$(readlink -f "$1")
case_dir=$(readlink -f "$2")
[ -x "$korval" ] || { echo "no program $korval" >&2; exit 2; }
[ -f "$case_dir/args" ] || { echo "no args file in $case_dir" >&2; exit 2; }

run=$(mktemp -d "${TMPDIR:-/tmp}/korval-e2e.XXXXXX")
trap 'rm -rf "$run"' EXIT
source "$(dirname "$(readlink -f "$0")")/environment.sh"
e2e_environment "$run"
[ -d "$case_dir/files" ] && cp -R "$case_dir/files/." "$run/work/"

if [ -f "$case_dir/env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    environment+=("$line")
  done < "$case_dir/env"
fi

# Interface files generated for the case, with the fixed clock and facts.
if [ -f "$case_dir/ifgen" ]; then
  [ -x "$ifgen" ] || { echo "the case needs ifgen: give --ifgen" >&2; exit 2; }
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    read -r -a words <<< "$line"
    (cd "$run/work" && env -i "${environment[@]}" "$ifgen" "${words[@]}" > /dev/null) || { echo "ifgen $line failed" >&2; exit 2; }
  done < "$case_dir/ifgen"
fi

# Runs the program with the arguments and standard input (or pty script) of folder $1 in the run
# folder; its status, standard output and standard error go to $run/$2status, $2stdout and
# $2stderr.
run_program() {
  local words=() line input=/dev/null
  while IFS= read -r line || [ -n "$line" ]; do words+=("$line"); done < "$1/args"
  [ -f "$1/stdin" ] && input="$1/stdin"
  local setup=/dev/null
  [ -f "$1/setup" ] && setup="$1/setup"
  if [ -f "$1/pty" ]; then
    [ -x "$pty" ] || { echo "the case needs korval_pty: give --pty" >&2; exit 2; }
    (cd "$run/work" && source "$setup" && exec env -i "${environment[@]}" "$pty" "$1/pty" "$korval" "${words[@]}" \
       < /dev/null > "$run/$2stdout" 2> "$run/$2stderr")
  else
    (cd "$run/work" && source "$setup" && exec env -i "${environment[@]}" "$korval" "${words[@]}" \
       < "$input" > "$run/$2stdout" 2> "$run/$2stderr")
  fi
  echo $? > "$run/$2status"
}

# The runs, each with the folder of its args file.
run_program "$case_dir" ""
runs=("")
folders=("$case_dir")
if [ -f "$case_dir/second/args" ]; then
  run_program "$case_dir/second" "second."
  runs+=("second.")
  folders+=("$case_dir/second")
fi

# Applies the case's masks to a file in place.
mask() {
  [ -f "$case_dir/mask" ] && sed -i -f "$case_dir/mask" "$1"
  return 0
}

for r in "${runs[@]}"; do mask "$run/${r}stdout"; mask "$run/${r}stderr"; done

# True for the expected files of the runs' status and standard streams, and the list of absent files.
run_output() {
  case "$1" in status|stdout|stderr|second.status|second.stdout|second.stderr|absent) return 0 ;; esac
  return 1
}

# True when run number $1 (0 or 1) was on a pseudo-terminal: its standard output is a transcript.
on_pty() {
  [ -f "${folders[$1]}/pty" ]
}

if [ $refresh -eq 1 ]; then
  mkdir -p "$case_dir/expected"
  for i in "${!runs[@]}"; do
    r=${runs[$i]}
    cp "$run/${r}status" "$case_dir/expected/${r}status"
    on_pty "$i" || cp "$run/${r}stdout" "$case_dir/expected/${r}stdout"
    [ -f "$case_dir/expected/${r}stderr" ] && cp "$run/${r}stderr" "$case_dir/expected/${r}stderr"
  done
  for want in "$case_dir/expected"/*; do
    name=$(basename "$want")
    run_output "$name" && continue
    if [ -f "$run/work/$name" ]; then
      cp "$run/work/$name" "$want"; mask "$want"
    else
      echo "$(basename "$case_dir"): $name was not written; expected file left as it was" >&2
    fi
  done
  echo "refreshed $(basename "$case_dir")"
  exit 0
fi

failed=0
compare() {  # compare NAME EXPECTED ACTUAL
  if [ ! -f "$3" ]; then
    echo "--- $1: not written by the run"; failed=1
  elif ! diff -u --label "expected/$1" --label "actual/$1" "$2" "$3"; then
    failed=1
  fi
}
for i in "${!runs[@]}"; do
  r=${runs[$i]}
  compare "${r}status" "$case_dir/expected/${r}status" "$run/${r}status"
  on_pty "$i" || compare "${r}stdout" "$case_dir/expected/${r}stdout" "$run/${r}stdout"
  [ -f "$case_dir/expected/${r}stderr" ] && compare "${r}stderr" "$case_dir/expected/${r}stderr" "$run/${r}stderr"
done
for want in "$case_dir/expected"/*; do
  name=$(basename "$want")
  run_output "$name" && continue
  [ -f "$run/work/$name" ] && mask "$run/work/$name"
  compare "$name" "$want" "$run/work/$name"
done
if [ -f "$case_dir/expected/absent" ]; then
  while IFS= read -r name || [ -n "$name" ]; do
    [ -n "$name" ] && [ -e "$run/work/$name" ] && { echo "--- $name: left by the run"; failed=1; }
  done < "$case_dir/expected/absent"
fi
if [ $failed -ne 0 ]; then
  for i in "${!runs[@]}"; do
    r=${runs[$i]}
    on_pty "$i" && { echo "--- terminal transcript of the ${r:+second }run:"; cat "$run/${r}stdout"; }
    [ -s "$run/${r}stderr" ] && { echo "--- standard error of the ${r:+second }run:"; cat "$run/${r}stderr"; }
  done
fi
exit $failed
