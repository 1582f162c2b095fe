#!/usr/bin/env bash
# demo_play BINARY SCREENSHOT: plays the player on a virtual X display and
# checks that it ends cleanly. On a virtual display of its own
# (scripts/with_xvfb) it starts BINARY (in its own folder, where the backup
# set lies), types the pass phrase into the window
# titled "Vantory" when one appears, waits a few seconds after the main window
# ("Vantory v2.0") appears and saves a PNG of the set as loaded, before Play, to
# loaded.png beside SCREENSHOT, presses Play, lets it play for a few seconds,
# saves a PNG of it to SCREENSHOT, presses its Close button and waits for the
# process to end with status 0.
#
# Settings (environment): DEMO_PASSPHRASE (default "demo"; empty: none is
# typed), DEMO_LOADED_SECONDS (4), DEMO_PLAY_SECONDS (5), DEMO_GRAB_EVERY (0;
# N > 0: a grab every N seconds of play, beside SCREENSHOT with its number),
# DEMO_FAST (0; presses of fast forward after Play),
# DEMO_WAIT_SECONDS (60, for each window and for the exit), VANTORY_GRAB (the grab tool; default
# build/release/tools/vantory-grab).
#
# Sourced, it defines demo_play; run, it calls it with its arguments.

demo_play() {
  local binary="$1" screenshot="$2"
  if [ -z "$binary" ] || [ -z "$screenshot" ]; then
    echo "usage: demo_play BINARY SCREENSHOT" >&2
    return 2
  fi
  local self root
  self=$(readlink -f "${BASH_SOURCE[0]}")
  root=$(cd "$(dirname "$self")/.." && pwd)
  local tool
  for tool in Xvfb xauth xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "demo: $tool is missing (scripts/setup installs it)" >&2
      return 1
    fi
  done
  export VANTORY_GRAB="${VANTORY_GRAB:-$root/build/release/tools/vantory-grab}"
  if [ ! -x "$VANTORY_GRAB" ]; then
    echo "demo: the grab tool $VANTORY_GRAB is not built" >&2
    return 1
  fi
  mkdir -p "$(dirname "$screenshot")"
  XVFB_SCREEN=1280x1024x24 bash "$root/scripts/with_xvfb" \
    bash "$self" --inside-display "$(readlink -f "$binary")" "$(readlink -f "$(dirname "$screenshot")")/$(basename "$screenshot")"
}

# Waits for a visible window whose name matches the pattern; prints its id.
demo_wait_window() {
  local pattern="$1" pid="$2" deadline=$((SECONDS + ${DEMO_WAIT_SECONDS:-60}))
  local id
  while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Ends the player after a failure, keeping a picture of the whole screen.
demo_give_up() {
  local pid="$1" screenshot="$2" why="$3"
  local shot="${screenshot%.png}-failed.png"
  echo "demo: $why" >&2
  if "$VANTORY_GRAB" "$shot" >/dev/null 2>&1; then
    echo "demo: the screen at that moment: $shot" >&2
  fi
  kill "$pid" 2>/dev/null
  wait "$pid"
  echo "demo: the player ended with status $?" >&2
  return 1
}

demo_play_inside() {
  local binary="$1" screenshot="$2"
  local passphrase="${DEMO_PASSPHRASE-demo}"
  export QT_QPA_PLATFORM=xcb
  # The map page's web engine refuses its sandbox as root.
  if [ "$(id -u)" = 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  (cd "$(dirname "$binary")" && exec "$binary") &
  local pid=$! id
  if [ -n "$passphrase" ]; then
    if ! id=$(demo_wait_window '^Vantory$' "$pid"); then
      demo_give_up "$pid" "$screenshot" "no pass-phrase window appeared"
      return 1
    fi
    # No window manager: focus the window ourselves, then type into it.
    timeout 10 xdotool windowfocus --sync "$id"
    xdotool type --delay 50 "$passphrase"
    xdotool key Return
    echo "demo: typed the pass phrase \"$passphrase\""
  fi
  if ! id=$(demo_wait_window '^Vantory v2\.0$' "$pid"); then
    demo_give_up "$pid" "$screenshot" "the main window did not appear"
    return 1
  fi
  # The set opens paused at its first recording, its first pictures shown:
  # keep them, then press Play, which sits at (95, 718) in the playback bar
  # along the window's bottom.
  local X Y WIDTH HEIGHT SCREEN WINDOW
  local loaded
  loaded="$(dirname "$screenshot")/loaded.png"
  sleep "${DEMO_LOADED_SECONDS:-4}"
  "$VANTORY_GRAB" "$loaded" "$id" || {
    kill "$pid" 2>/dev/null
    wait "$pid"
    return 1
  }
  echo "demo: the set as loaded: $loaded"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  timeout 10 xdotool mousemove --sync $((X + 95)) $((Y + HEIGHT - 50)) click 1
  echo "demo: pressed Play"
  local fast
  for ((fast = 0; fast < ${DEMO_FAST:-0}; fast++)); do
    # Fast forward sits beside Play; each press doubles the speed (presses
    # a second apart, so that two are not one double click).
    sleep 1
    # Without --sync: from the second press on the pointer is already there,
    # and a --sync move that moves nothing waits out the timeout, the click
    # never sent.
    if ! timeout 10 xdotool mousemove $((X + 125)) $((Y + HEIGHT - 50)) click 1; then
      demo_give_up "$pid" "$screenshot" "fast forward press $((fast + 1)) was not sent"
      return 1
    fi
  done
  local every="${DEMO_GRAB_EVERY:-0}" played=0 n=0
  if [ "$every" -gt 0 ]; then
    # Grabs along the way, to follow what play shows second by second.
    while [ "$played" -lt "${DEMO_PLAY_SECONDS:-5}" ]; do
      sleep "$every"
      played=$((played + every)) n=$((n + 1))
      "$VANTORY_GRAB" "$(printf '%s-%03d.png' "${screenshot%.png}" "$n")" "$id" >/dev/null 2>&1
    done
  else
    sleep "${DEMO_PLAY_SECONDS:-5}"
  fi
  "$VANTORY_GRAB" "$screenshot" "$id" || {
    kill "$pid" 2>/dev/null
    wait "$pid"
    return 1
  }
  demo_close "$pid" "$id" "$screenshot" || return 1
  echo "demo: the player closed cleanly; screenshot $screenshot"
}

# Presses the main window's Close button and waits for the player to end
# with status 0.
demo_close() {
  local pid="$1" id="$2" screenshot="$3"
  local X Y WIDTH HEIGHT SCREEN WINDOW status
  # The Close button sits 24 pixels from the right edge, 12 from the top.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  timeout 10 xdotool mousemove --sync $((X + WIDTH - 18)) $((Y + 18)) click 1
  local deadline=$((SECONDS + ${DEMO_WAIT_SECONDS:-60}))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    demo_give_up "$pid" "$screenshot" "the player did not end after Close"
    return 1
  fi
  wait "$pid"
  status=$?
  if [ "$status" != 0 ]; then
    echo "demo: the player ended with status $status" >&2
    return 1
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  if [ "${1:-}" = "--inside-display" ]; then
    shift
    demo_play_inside "$@"
  else
    demo_play "$@"
  fi
fi
