#!/usr/bin/env bash
# demo_verify FOLDER SCREENSHOT: the verification dialog stopped by Cancel,
# in the real program. Writes a large encrypted set (16 channels of 1080p;
# vantory-demo-set --channels 16 --full-hd) into FOLDER beside a copy of the
# player and, on a virtual display of its own (scripts/with_xvfb), starts it,
# types the pass phrase, opens the verification dialog, presses Verify,
# presses Cancel DEMO_CANCEL_SECONDS later and saves a PNG of the dialog
# to SCREENSHOT (and one a few seconds later beside it, -later.png). Then it
# closes the dialog and the player and waits for the player to end with
# status 0.
#
# Settings (environment): DEMO_CANCEL_SECONDS (0.3), DEMO_LOADED_SECONDS (4),
# DEMO_WAIT_SECONDS (60), VANTORY_BUILD (default build/release: the player,
# the demo-set tool and the grab tool), DEMO_KEEP_SET (1: an existing set in
# FOLDER is used as it is).
set -uo pipefail

self=$(readlink -f "${BASH_SOURCE[0]}")
root=$(cd "$(dirname "$self")/.." && pwd)
# shellcheck source=scripts/demo_play.sh
source "$root/scripts/demo_play.sh"

# The dialog has no caption: it is the player's visible window of its size.
verify_wait_dialog() {
  local pid="$1" deadline=$((SECONDS + ${DEMO_WAIT_SECONDS:-60}))
  local id WIDTH HEIGHT X Y SCREEN WINDOW
  while [ "$SECONDS" -lt "$deadline" ]; do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
      if [ "${WIDTH:-0}" = 496 ] && [ "${HEIGHT:-0}" = 452 ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
  done
  return 1
}

verify_click() {
  local id="$1" x="$2" y="$3" X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  timeout 10 xdotool mousemove --sync $((X + x)) $((Y + y)) click 1
}

verify_inside() {
  local folder="$1" screenshot="$2"
  export QT_QPA_PLATFORM=xcb
  if [ "$(id -u)" = 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  (cd "$folder" && exec ./vantory) &
  local pid=$! id main dialog
  if ! id=$(demo_wait_window '^Vantory$' "$pid"); then
    demo_give_up "$pid" "$screenshot" "no pass-phrase window appeared"
    return 1
  fi
  timeout 10 xdotool windowfocus --sync "$id"
  xdotool type --delay 50 demo
  xdotool key Return
  if ! main=$(demo_wait_window '^Vantory v2\.0$' "$pid"); then
    demo_give_up "$pid" "$screenshot" "the main window did not appear"
    return 1
  fi
  sleep "${DEMO_LOADED_SECONDS:-4}"
  # The Watermark/Signature button of the toolbar: (628, 50), 39 x 31.
  verify_click "$main" 647 65
  if ! dialog=$(verify_wait_dialog "$pid"); then
    demo_give_up "$pid" "$screenshot" "the verification dialog did not appear"
    return 1
  fi
  echo "demo: the verification dialog is open"
  # A set of several channels: Verify at (336, 416), Cancel at (411, 416),
  # both 70 x 26.
  verify_click "$dialog" 371 429
  sleep "${DEMO_CANCEL_SECONDS:-0.3}"
  verify_click "$dialog" 446 429
  echo "demo: pressed Verify, then Cancel ${DEMO_CANCEL_SECONDS:-0.3} s later"
  # Cancel waits 200 ms before it resets the dialog.
  sleep 1
  "$VANTORY_GRAB" "$screenshot" "$dialog" || {
    demo_give_up "$pid" "$screenshot" "no grab of the dialog"
    return 1
  }
  sleep 3
  "$VANTORY_GRAB" "${screenshot%.png}-later.png" "$dialog" || {
    demo_give_up "$pid" "$screenshot" "no later grab of the dialog"
    return 1
  }
  # The dialog's close box (470, 15), 13 x 13; then the player's Close button.
  verify_click "$dialog" 476 21
  sleep 1
  demo_close "$pid" "$main" "$screenshot" || return 1
  echo "demo: the dialog after Cancel: $screenshot"
}

demo_verify() {
  local folder="$1" screenshot="$2"
  if [ -z "$folder" ] || [ -z "$screenshot" ]; then
    echo "usage: demo_verify FOLDER SCREENSHOT" >&2
    return 2
  fi
  local build="${VANTORY_BUILD:-$root/build/release}"
  export VANTORY_GRAB="${VANTORY_GRAB:-$build/tools/vantory-grab}"
  local tool
  for tool in "$build/app/vantory" "$build/tools/vantory-demo-set" "$VANTORY_GRAB"; do
    if [ ! -x "$tool" ]; then
      echo "demo: $tool is not built" >&2
      return 1
    fi
  done
  for tool in Xvfb xauth xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "demo: $tool is missing (scripts/setup installs it)" >&2
      return 1
    fi
  done
  mkdir -p "$folder" "$(dirname "$screenshot")"
  if [ "${DEMO_KEEP_SET:-0}" != 1 ] || [ ! -f "$folder/vantory.kavlist" ]; then
    rm -f "$folder"/channel*.kav "$folder/vantory.kavlist"
    "$build/tools/vantory-demo-set" "$folder" --channels 16 --full-hd || return 1
  fi
  # The player finds the set beside itself.
  cp "$build/app/vantory" "$folder/vantory"
  XVFB_SCREEN=1280x1024x24 bash "$root/scripts/with_xvfb" \
    bash "$self" --inside-display "$(readlink -f "$folder")" \
    "$(readlink -f "$(dirname "$screenshot")")/$(basename "$screenshot")"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ "${1:-}" = "--inside-display" ]; then
    shift
    verify_inside "$@"
  else
    demo_verify "$@"
  fi
fi
