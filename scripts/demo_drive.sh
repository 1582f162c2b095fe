#!/usr/bin/env bash
# demo_drive FOLDER OUTDIR ACTION...: drives the player through a plain demo
# set. On a virtual display of its own (scripts/with_xvfb) it starts the copy
# of the player in FOLDER (where the set lies), waits for its main window, runs
# the actions in order, grabbing the window into OUTDIR after each step
# (NN-what.png, listed with what was done in OUTDIR/actions.txt), then presses
# Close and waits for the player to end with status 0.
#
# Actions:
#   loaded      a grab of the set as loaded, once the window stops changing
#   play:N[@E]  press Play and let it play N seconds, a grab every E seconds
#               (fractions too; default DEMO_GRAB_EVERY, else 2) and one at
#               the end; a grab is due E after the one before was due, or at
#               once when the grab before ran late (a grab takes about 0.3 s),
#               and actions.txt says when each began and ended after Play
#   capture:N[xS]  press Play and record the window for N seconds, 50 frames
#               a second, losslessly (ffmpeg's x11grab) into NNN-capture-Ns.mkv,
#               so that every picture shown can be read (demo_numbers.sh);
#               with xS (2, 4, 8 or 16) fast forward is pressed after Play
#               until play runs S times as fast, a press a second (each
#               doubles the speed; closer presses would be a double click),
#               all inside the recording
#   pause       press Pause (the same button as Play)
#   step+:K     press step forward K times, step-:K step backward
#   next:K      press Next Record K times, prev:K Previous Record
#   zoom:L@A    zoom the time line in from the whole day to level L (1 to 11)
#               while its cursor stands at A seconds from the demo start;
#               the time line then shows the level's window that holds A
#   click:S     click channel 1's row of the time line where it draws S
#               seconds from the demo start (after zoom: in its window)
# Each press is followed by a grab taken once the window has changed and
# then held still (DEMO_SETTLE_SECONDS, default 5, the longest wait: a press
# that changes nothing is written down as such).
#
# Settings (environment): DEMO_ZONE_BIAS (300: the recorder's zone in minutes
# west of UTC, as the numbered sets have it), DEMO_WAIT_SECONDS (60),
# VANTORY_GRAB (default build/release/tools/vantory-grab), DEMO_IDLE_LOAD (0;
# 1: the player sees the machine idle, so that other work on a shared
# machine does not make it show key frames only; needs root for a mount
# namespace, else the player reads the machine's load as it is).
#
# Sourced, it defines demo_drive; run, it calls it with its arguments.

# shellcheck source=scripts/demo_play.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/demo_play.sh"

# The demo sets' first second, 2024-10-27 00:59:30 UTC.
DRIVE_START=1729990770
# The time line's spans and the steps its windows are aligned to, by level.
DRIVE_SPANS=(86400 43200 21600 10800 7200 3600 2160 1440 720 360 120 60)
DRIVE_HOUR_STEPS=(0 12 6 3 2 1)
DRIVE_MINUTE_STEPS=(0 0 0 0 0 0 30 20 10 5 2 1)

demo_drive() {
  local folder="$1" outdir="$2"
  if [ -z "$folder" ] || [ -z "$outdir" ] || [ $# -lt 3 ]; then
    echo "usage: demo_drive FOLDER OUTDIR ACTION..." >&2
    return 2
  fi
  shift 2
  local self root
  self=$(readlink -f "${BASH_SOURCE[0]}")
  root=$(cd "$(dirname "$self")/.." && pwd)
  export VANTORY_GRAB="${VANTORY_GRAB:-$root/build/release/tools/vantory-grab}"
  if [ ! -x "$VANTORY_GRAB" ]; then
    echo "demo: the grab tool $VANTORY_GRAB is not built" >&2
    return 1
  fi
  mkdir -p "$outdir"
  XVFB_SCREEN=1280x1024x24 bash "$root/scripts/with_xvfb" \
    bash "$self" --inside-display "$(readlink -f "$folder")" "$(readlink -f "$outdir")" "$@"
}

# Milliseconds since 1970.
drive_now() {
  echo $(($(date +%s%N) / 1000000))
}

# Seconds (fractions too) as whole milliseconds.
drive_ms() {
  awk -v s="$1" 'BEGIN { printf "%d", s * 1000 + 0.5 }'
}

# Milliseconds as seconds with two decimals.
drive_seconds() {
  printf '%d.%02d' $(($1 / 1000)) $(($1 % 1000 / 10))
}

# Grabs the window to a file; false when the grab fails.
drive_grab() {
  "$VANTORY_GRAB" "$2" "$1" >/dev/null 2>&1
}

# Waits until the window differs from the grab in $2 (none: no change is
# needed) and then holds still for half a second; leaves the last grab in
# $3. Prints how it went.
drive_settle() {
  local id="$1" before="$2" out="$3" deadline changed=0 last
  deadline=$(($(date +%s%N) / 1000000 + ${DEMO_SETTLE_SECONDS:-5} * 1000))
  last="$out.prev"
  [ -n "$before" ] || changed=1
  drive_grab "$id" "$last" || return 1
  while [ $(($(date +%s%N) / 1000000)) -lt "$deadline" ]; do
    if [ "$changed" = 0 ] && ! cmp -s "$last" "$before"; then
      changed=1
    fi
    sleep 0.25
    drive_grab "$id" "$out" || return 1
    if [ "$changed" = 1 ] && cmp -s "$out" "$last"; then
      rm -f "$last"
      echo "changed"
      return 0
    fi
    mv "$out" "$last"
  done
  mv "$last" "$out"
  if [ "$changed" = 1 ]; then echo "still changing"; else echo "no change"; fi
}

# Moves the pointer off every control, so that a grab shows no hover.
drive_park() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 170)) $((Y + HEIGHT - 40))
}

# Clicks at (x, y) inside the window.
drive_click() {
  local id="$1" x="$2" y="$3" X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + x)) $((Y + y)) click 1
}

# Where a control of the playback bar (the band along the window's bottom,
# 73 pixels high) is: "x y" in the window.
drive_spot() {
  local id="$1" what="$2" X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local bar=$((HEIGHT - 73))
  case "$what" in
    play) echo "96 $((bar + 23))" ;;
    fast) echo "125 $((bar + 23))" ;;
    prev) echo "51 $((bar + 51))" ;;
    step-) echo "80 $((bar + 51))" ;;
    step+) echo "109 $((bar + 51))" ;;
    next) echo "138 $((bar + 51))" ;;
    # The bar is 10 pixels narrower than the window; zoom in sits 39 from its right.
    zoom) echo "$((WIDTH - 10 - 39 + 13)) $((bar + 25))" ;;
  esac
}

# The start of the time line's window at a level that holds local second t,
# as the time line aligns it: the day, a step of hours, or a step of minutes.
drive_window_start() {
  local t="$1" level="$2" day hour minute
  day=$((t - t % 86400))
  hour=$(((t % 86400) / 3600))
  minute=$(((t % 3600) / 60))
  if [ "$level" = 0 ]; then
    echo "$day"
  elif [ "$level" -le 5 ]; then
    echo $((day + (hour - hour % DRIVE_HOUR_STEPS[level]) * 3600))
  else
    local step=${DRIVE_MINUTE_STEPS[level]}
    echo $((day + hour * 3600 + (minute - minute % step) * 60))
  fi
}

# The x in the window of second s from the demo start on the time line: the
# time line lies 190 pixels in from the bar's left and draws its window over
# its width less one (the bar's width less 279); the middle of the second's
# pixels, so that the time line reads back that second.
drive_time_x() {
  local id="$1" s="$2" X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$id")"
  local width=$((WIDTH - 10 - 279 - 1)) span=${DRIVE_SPANS[DRIVE_LEVEL]}
  local t=$((DRIVE_START + s - ${DEMO_ZONE_BIAS:-300} * 60))
  local offset=$((t - DRIVE_WINDOW))
  if [ "$offset" -lt 0 ] || [ "$offset" -ge "$span" ]; then
    echo "demo: second $s lies outside the time line's window" >&2
    return 1
  fi
  echo $((190 + ((2 * offset + 1) * width) / (2 * span)))
}

drive_inside() {
  local folder="$1" outdir="$2"
  shift 2
  export QT_QPA_PLATFORM=xcb
  if [ "$(id -u)" = 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  local pid id n=0 log="$outdir/actions.txt"
  : >"$log"
  if [ "${DEMO_IDLE_LOAD:-0}" = 1 ] && unshare -m true 2>/dev/null; then
    # The player sheds load (key frames only) by the whole machine's load:
    # other work on a shared machine would decide what it shows. In a mount
    # namespace of its own it reads a copy of /proc/stat that never moves.
    cp /proc/stat "$outdir/.idle-stat"
    (cd "$folder" && exec unshare -m sh -c 'mount --bind "$1" /proc/stat && exec ./vantory' \
      sh "$outdir/.idle-stat") &
    echo "demo: the player reads an idle machine's load (DEMO_IDLE_LOAD=1)"
  else
    [ "${DEMO_IDLE_LOAD:-0}" = 1 ] && echo "demo: no mount namespace; the player reads the machine's load" >&2
    (cd "$folder" && exec ./vantory) &
  fi
  pid=$!
  if ! id=$(demo_wait_window '^Vantory v2\.0$' "$pid"); then
    demo_give_up "$pid" "$outdir/drive.png" "the main window did not appear"
    return 1
  fi
  DRIVE_LEVEL=0
  DRIVE_WINDOW=0
  drive_park "$id"
  local action what count k shot before how spot
  for action in "$@"; do
    what=${action%%:*}
    count=${action#*:}
    [ "$count" = "$action" ] && count=1
    case "$what" in
      loaded)
        n=$((n + 1)) shot=$(printf '%s/%03d-loaded.png' "$outdir" "$n")
        # The set opens paused on its first pictures: wait for them to hold still.
        DEMO_SETTLE_SECONDS=${DEMO_WAIT_SECONDS:-60} drive_settle "$id" "" "$shot" >/dev/null
        echo "$(basename "$shot"): as loaded" >>"$log"
        ;;
      play)
        local every=${DEMO_GRAB_EVERY:-2} seconds=$count
        if [ "${count#*@}" != "$count" ]; then
          every=${count#*@} seconds=${count%@*}
        fi
        local every_ms end_ms due=0 began ended wait_ms
        every_ms=$(drive_ms "$every") end_ms=$(drive_ms "$seconds")
        [ "$every_ms" -gt 0 ] || every_ms=2000
        read -r -a spot <<<"$(drive_spot "$id" play)"
        drive_click "$id" "${spot[@]}"
        local pressed
        pressed=$(drive_now)
        drive_park "$id"
        while [ "$due" -lt "$end_ms" ]; do
          due=$((due + every_ms))
          [ "$due" -le "$end_ms" ] || due=$end_ms
          # Play runs on the clock: these waits are the time being played.
          wait_ms=$((pressed + due - $(drive_now)))
          [ "$wait_ms" -le 0 ] || sleep "$(drive_seconds "$wait_ms")"
          n=$((n + 1))
          shot=$(printf '%s/%03d-play-%03d.%02ds.png' "$outdir" "$n" $((due / 1000)) $((due % 1000 / 10)))
          began=$(($(drive_now) - pressed))
          drive_grab "$id" "$shot"
          ended=$(($(drive_now) - pressed))
          echo "$(basename "$shot"): $(drive_seconds "$began")-$(drive_seconds "$ended") s after Play" >>"$log"
        done
        ;;
      capture)
        if ! command -v ffmpeg >/dev/null; then
          demo_give_up "$pid" "$outdir/drive.png" "ffmpeg is missing (scripts/setup installs it)"
          return 1
        fi
        local speed=1 presses=0 pressed_at=""
        if [ "${count#*x}" != "$count" ]; then
          speed=${count#*x} count=${count%x*}
          case "$speed" in
            2) presses=1 ;; 4) presses=2 ;; 8) presses=3 ;; 16) presses=4 ;;
            *)
              demo_give_up "$pid" "$outdir/drive.png" "capture at x$speed: the speed is 2, 4, 8 or 16"
              return 1
              ;;
          esac
        fi
        if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
          demo_give_up "$pid" "$outdir/drive.png" "capture:$count: a whole number of seconds"
          return 1
        fi
        n=$((n + 1)) shot=$(printf '%s/%03d-capture-%ss.mkv' "$outdir" "$n" "$count")
        ffmpeg -nostdin -loglevel error -f x11grab -framerate 50 -draw_mouse 0 -window_id "$id" \
          -i "$DISPLAY" -t $((count + 1)) -c:v libx264rgb -preset ultrafast -qp 0 -y "$shot" &
        local recorder=$! started
        started=$(drive_now)
        # Play is pressed a second into the recording, which shows the picture before it.
        sleep 1
        read -r -a spot <<<"$(drive_spot "$id" play)"
        drive_click "$id" "${spot[@]}"
        read -r -a spot <<<"$(drive_spot "$id" fast)"
        for ((k = 1; k <= presses; k++)); do
          sleep 1
          drive_click "$id" "${spot[@]}"
          pressed_at="$pressed_at $(drive_seconds $(($(drive_now) - started)))"
        done
        drive_park "$id"
        if ! wait "$recorder"; then
          demo_give_up "$pid" "$outdir/drive.png" "the capture failed"
          return 1
        fi
        echo "$(basename "$shot"): Play pressed about 1 s into $((count + 1)) s captured 50 times a second${pressed_at:+; fast forward pressed at$pressed_at s, to x$speed}" >>"$log"
        ;;
      pause | step+ | step- | next | prev)
        read -r -a spot <<<"$(drive_spot "$id" "${what/pause/play}")"
        for ((k = 1; k <= count; k++)); do
          before="$outdir/.before.png"
          drive_grab "$id" "$before"
          drive_click "$id" "${spot[@]}"
          drive_park "$id"
          n=$((n + 1)) shot=$(printf '%s/%03d-%s-%d.png' "$outdir" "$n" "$what" "$k")
          how=$(drive_settle "$id" "$before" "$shot")
          echo "$(basename "$shot"): $what press $k ($how)" >>"$log"
        done
        rm -f "$outdir/.before.png"
        ;;
      zoom)
        local level=${count%@*} anchor=${count#*@}
        read -r -a spot <<<"$(drive_spot "$id" zoom)"
        for ((k = DRIVE_LEVEL; k < level; k++)); do
          before="$outdir/.before.png"
          drive_grab "$id" "$before"
          drive_click "$id" "${spot[@]}"
          drive_park "$id"
          drive_settle "$id" "$before" "$outdir/.zoom.png" >/dev/null
        done
        rm -f "$outdir/.before.png" "$outdir/.zoom.png"
        DRIVE_LEVEL=$level
        DRIVE_WINDOW=$(drive_window_start $((DRIVE_START + anchor - ${DEMO_ZONE_BIAS:-300} * 60)) "$level")
        n=$((n + 1)) shot=$(printf '%s/%03d-zoom-%d.png' "$outdir" "$n" "$level")
        drive_grab "$id" "$shot"
        echo "$(basename "$shot"): time line at level $level, window from $(date -u -d "@$DRIVE_WINDOW" +%T) (recorder's time)" >>"$log"
        ;;
      click)
        local x X Y WIDTH HEIGHT SCREEN WINDOW
        if ! x=$(drive_time_x "$id" "$count"); then
          demo_give_up "$pid" "$outdir/drive.png" "cannot click at $count s"
          return 1
        fi
        eval "$(xdotool getwindowgeometry --shell "$id")"
        before="$outdir/.before.png"
        drive_grab "$id" "$before"
        # Channel 1's row: 14 pixels below the time line's top, 12 high.
        drive_click "$id" "$x" $((HEIGHT - 73 + 18 + 20))
        drive_park "$id"
        n=$((n + 1)) shot=$(printf '%s/%03d-click-%ss.png' "$outdir" "$n" "$count")
        how=$(drive_settle "$id" "$before" "$shot")
        rm -f "$before"
        echo "$(basename "$shot"): clicked the time line at $count s, x=$x ($how)" >>"$log"
        ;;
      *)
        demo_give_up "$pid" "$outdir/drive.png" "unknown action $action"
        return 1
        ;;
    esac
  done
  demo_close "$pid" "$id" "$outdir/drive.png" || return 1
  rm -f "$outdir/.idle-stat"
  echo "demo: the player closed cleanly; grabs in $outdir (see actions.txt)"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  if [ "${1:-}" = "--inside-display" ]; then
    shift
    drive_inside "$@"
  else
    demo_drive "$@"
  fi
fi
