#!/usr/bin/env bash
# The screen on a real display server: under Xvfb the whole run's screen (KORVAL_TEST_FAULT=
# graphics-screen) shows window 1 as a window of the server. The window's image, taken with xwd,
# is the snapshot the program wrote at its input wait, pixel for pixel; a click and a key sent
# to the window arrive as the run's input events (press, release, character), and the key ends it.
#   x11_screen.sh KORVAL KORVAL_XSEND   (KORVAL_X11_KEEP=FILE keeps the window's image there, to look at)
set -u
korval=$(readlink -f "$1")
xsend=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")
source "$here/../environment.sh"
for p in Xvfb xwd convert compare; do command -v "$p" >/dev/null || exit 77; done
e2e_start x11
shown=("$work/stdout" "$work/stderr")

# A server of its own: Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.err" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; e2e_clean_up' EXIT
for _ in $(seq 200); do [ -s "$run/display" ] && break; sleep 0.05; done
[ -s "$run/display" ] || e2e_fail "Xvfb did not start"
display=":$(head -n1 "$run/display")"
export DISPLAY=$display

environment+=("DISPLAY=$display" "KORVAL_TEST_FAULT=graphics-screen" "KORVAL_SNAPSHOT_DIR=$work")
(cd "$work" && exec env -i "${environment[@]}" "$korval" /INTERFACE=COMMAND /NOHEADER /NAME=M1 /STATUS=NEW \
  </dev/null >stdout 2>stderr) &
background=$!

id=$("$xsend" find "KOLP-F 01") || e2e_fail "no window KOLP-F 01 on the server"
e2e_wait_for_file() { for _ in $(seq 600); do [ -s "$1" ] && return 0; sleep 0.05; done; e2e_fail "no $1"; }
e2e_wait_for_file "$work/screen-0001.png"
# The window shows the raster once it is painted: the image equals the snapshot.
same=
for _ in $(seq 100); do
  xwd -silent -id "$id" >"$run/window.xwd" 2>/dev/null && convert "$run/window.xwd" "$run/window.ppm" 2>/dev/null &&
    convert "$work/screen-0001.png" "$run/snapshot.ppm" &&
    differ=$(compare -metric AE "$run/window.ppm" "$run/snapshot.ppm" null: 2>&1) && [ "$differ" = 0 ] && { same=1; break; }
  sleep 0.1
done
[ -n "${KORVAL_X11_KEEP:-}" ] && cp "$run/window.ppm" "$KORVAL_X11_KEEP"
[ -n "$same" ] || e2e_fail "the window's image differs from the snapshot in ${differ:-?} pixels"

"$xsend" click "$id" 100 200 || e2e_fail "the click could not be sent"
"$xsend" key "$id" q || e2e_fail "the key could not be sent"
wait "$background"
status=$?
background=
[ "$status" -eq 0 ] || e2e_fail "the run ended with status $status"
grep -q "\*\*  INPUT EVENT 1 KEY 1 FLAG 1 AT 0.218 0.564" "$work/stdout" || e2e_fail "no press"
grep -q "\*\*  INPUT EVENT 1 KEY 1 FLAG 0 AT 0.218 0.564" "$work/stdout" || e2e_fail "no release"
grep -q "\*\*  INPUT EVENT 2 KEY 113" "$work/stdout" || e2e_fail "no key"
exit 0
