#!/usr/bin/env bash
# demo_case.sh CASE [OUTDIR]: writes one of the numbered demo sets whose
# recorder's clock was not orderly into OUTDIR/set beside a copy of the
# player, drives the player through it (scripts/demo_drive.sh) and leaves the
# grabs in OUTDIR (default /tmp/demo-case/CASE), with OUTDIR/actions.txt
# saying what each grab followed. The pictures carry their number as a row
# of blocks along their top (bit n lit in block n); picture p of any channel
# was taken at second p / 20 of the recordings in the order recorded (true
# time, whatever the clock said), so one number on two tiles is one moment.
# scripts/demo_numbers.sh OUTDIR prints the number each tile shows in each
# grab and every picture a capture (50 frames a second of play) shows, and
# whether the tiles are in step:
#   scripts/demo_case.sh correction-1 /tmp/x && scripts/demo_numbers.sh /tmp/x
#
# Cases (seconds from the demo start, in the recorder's time):
#   setback-3600-2ch, setback-3600-4ch  two recordings of 20 s, the second
#        stamped an hour earlier (-3580..-3561): play through, Next Record
#   split-files   the recordings of a 10 s set-back each in its own file, the
#        list naming the later-stamped one (+10..+29, pictures 400..799) first
#   dropout       the first camera stops from +8 to +10 inside its segment
#   steps-setback a 10 s set-back in one file: play to the first recording's
#        end, pause, step forward and back across the set-back
#   three-recordings  +0..+9, +40..+49, +12..+29 in one file: clicks at +15,
#        +5, +45, +25, then Next and Previous Record
#   day-fast      +86400..+86419, then +20..+39: the set opens on the first
#        recorded (the day fast) and plays through both to the end (+39 of
#        the first day, 20:00:09 local), then clicks on the first day's span
#        at +35 and +31, Next and Previous Record
#   correction-1, correction-2  one recording of 15 s in 2 channels, the
#        clock set back 1 s (2 s) at 6.5 s: pictures 130.. (6.5 s on) are
#        stamped 5.50.. (4.50..). Plays through, captured 50 times a second,
#        then clicks at +5 and steps forward 60 pictures across the correction
#   phase-3.5     one recording of 30 s in 2 channels, the clock set back
#        3.5 s at 9.75 s, the second camera taking its pictures and key
#        frames 0.5 s after the first's (its numbers 10..609, the first's
#        0..599): the first's key frames' seconds fall 9 -> 6, the second's
#        9 -> 7. Plays through, captured, then clicks at +8 and steps forward
#        60 pictures across the correction
#   time-lapse-3  one camera taking one picture every 3 s (numbers 0, 60,
#        120 ..), each a key frame, through one recording of 60 s its segment
#        spans: plays 20 s with a grab every 1.5 s (each picture stays 3 s)
#   late-camera   the first camera records 10 s (pictures 0..199, stamped
#        +0..+9), the clock is set back 50 s and both record 10 s more
#        (200..399, stamped -40..-31): the second camera has only those.
#        Plays through, captured, clicks at -35 and at +5, then Next and
#        Previous Record
#   syncs-day     a recorder's routine syncs: one recording of 240 s in 2
#        channels, the second camera 0.5 s behind the first, the clock set
#        back 24 times, once every 10 s from 5.025 s on, by 0.1 to 2 s each
#        (22.32 s in all; vantory-demo-set --syncs). Plays through, captured,
#        then clicks late, at +213 (first shown 233.90 s in), and steps forward
#        60 pictures
#   syncs-70      as syncs-day with 70 set-backs of 1.3 s, one every 3 s from
#        1.525 s on, in 210 s (91 s in all, so that most seconds of the clock
#        were recorded twice): plays through, captured, then clicks at +100
#        (taken 175.4 s and again 176.7 s in) and steps forward 60 pictures
#   x16-end-correction  one recording of 30 s in 16 channels, opened in the
#        sixteen-tile layout, the clock set back 2.5 s at 12.3 s (pictures
#        246.. stamped 9.80..), channel n (from 0) recording from its
#        ((n * 7) mod 20)-th picture on, so that its key frames are pictures
#        k, k + 20 .. and its last key frame picture 580 + k, k = (n * 7) mod
#        20 (vantory-demo-set --key-phases). Zooms the time line in to the
#        minute that holds the set, so that its cursor shows where play stands
#        to a fraction of a second, and captures 12 s from Play, fast forward
#        pressed to x16 about 4 s after it, so that play runs to the set's end
#        at x16 and stays there; read with --grid 4:
#          scripts/demo_numbers.sh OUTDIR --grid 4
#   x16-end-plain  the same set with the clock left alone, played the same
#   late-camera-3  one recording of 15 s, the clock set back 3 s at 6.5 s, the
#        second camera recording only after it (pictures 130.., stamped
#        3.50..): plays through, captured
#   late-camera-3-at-8  the same, the second camera starting 1.5 s after the
#        set-back (pictures 160.., stamped 5.00.., seconds the first pass
#        showed too): plays through, captured
#   forward-2     one recording of 15 s in 2 channels, the clock put forward by
#        exactly 2 s at 6.5 s (pictures 130.. stamped 8.50..): plays through,
#        captured
#   syncs-small   one recording of 22 s in 2 channels, the second camera 0.5 s
#        behind the first (pictures 0..439 and 10..449), the clock set back 11
#        times by 0.2 s, once every 2 s from 1.025 s on: plays through to the
#        end, captured
#
# Settings (environment): VANTORY_BUILD (the build with the player, the
# demo-set tool and the grab tool; default build/release), DEMO_IDLE_LOAD
# (default 1 here: the player sees the machine idle, see demo_drive.sh).
set -uo pipefail
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
case_name="${1:-}"
outdir="${2:-/tmp/demo-case/$case_name}"
build="${VANTORY_BUILD:-$root/build/release}"
export VANTORY_GRAB="${VANTORY_GRAB:-$build/tools/vantory-grab}"
export DEMO_IDLE_LOAD="${DEMO_IDLE_LOAD:-1}"

case "$case_name" in
  setback-3600-2ch) set_args=(--setback 3600 --channels 2)
    actions=(loaded play:26 pause next:1 play:6 pause prev:1) ;;
  setback-3600-4ch) set_args=(--setback 3600 --channels 4)
    actions=(loaded play:26 pause next:1 play:6 pause prev:1) ;;
  split-files) set_args=(--setback 10 --split-files)
    actions=(loaded play:30 pause next:1 prev:1) ;;
  dropout) set_args=(--dropout 3)
    actions=(loaded play:20 pause) ;;
  steps-setback) set_args=(--setback 10)
    actions=(loaded play:16 pause step+:50 step-:50) ;;
  three-recordings) set_args=(--three-recordings)
    actions=(loaded zoom:9@0 click:15 click:5 click:45 click:25 next:1 next:1 next:1 prev:1 prev:1) ;;
  day-fast) set_args=(--day-fast)
    actions=(loaded play:45 zoom:9@39 click:35 click:31 next:1 prev:1) ;;
  correction-1 | correction-2) set_args=(--correction "${case_name#correction-}" --correction-at 6.5
    --seconds 15 --channels 2)
    actions=(loaded capture:16 zoom:11@5 click:5 step+:60) ;;
  phase-3.5) set_args=(--correction 3.5 --correction-at 9.75 --seconds 30 --channels 2 --phase 0.5)
    actions=(loaded capture:34 zoom:11@8 click:8 step+:60) ;;
  time-lapse-3) set_args=(--time-lapse 3)
    actions=(loaded play:20@1.5 pause) ;;
  late-camera) set_args=(--correction 50 --correction-at 10 --seconds 20 --channels 2 --late-camera)
    actions=(loaded capture:32 zoom:10@0 click:-35 click:5 next:1 prev:1) ;;
  syncs-day) set_args=(--syncs 24 --sync-every 10 --channels 2 --phase 0.5)
    actions=(loaded capture:244 zoom:11@215 click:213 step+:60) ;;
  syncs-70) set_args=(--syncs 70 --sync-every 3 --correction 1.3 --channels 2 --phase 0.5)
    actions=(loaded capture:214 zoom:11@100 click:100 step+:60) ;;
  late-camera-3) set_args=(--correction 3 --correction-at 6.5 --seconds 15 --channels 2 --late-camera)
    actions=(loaded capture:16) ;;
  late-camera-3-at-8) set_args=(--correction 3 --correction-at 6.5 --seconds 15 --channels 2
    --late-from 8)
    actions=(loaded capture:16) ;;
  forward-2) set_args=(--correction -2 --correction-at 6.5 --seconds 15 --channels 2)
    actions=(loaded capture:16) ;;
  syncs-small) set_args=(--syncs 11 --sync-every 2 --correction 0.2 --channels 2 --phase 0.5)
    actions=(loaded capture:29) ;;
  x16-end-correction | x16-end-plain)
    back=2.5
    [ "$case_name" = x16-end-plain ] && back=0
    set_args=(--correction "$back" --correction-at 12.3 --seconds 30 --channels 16 --key-phases)
    actions=(loaded zoom:11@20 capture:12x16) ;;
  *)
    echo "usage: demo_case.sh setback-3600-2ch|setback-3600-4ch|split-files|dropout|steps-setback|three-recordings|day-fast|correction-1|correction-2|phase-3.5|time-lapse-3|late-camera|late-camera-3|late-camera-3-at-8|forward-2|syncs-small|syncs-day|syncs-70|x16-end-correction|x16-end-plain [OUTDIR]" >&2
    exit 2 ;;
esac

for tool in "$build/tools/vantory-demo-set" "$build/app/vantory" "$VANTORY_GRAB"; do
  if [ ! -x "$tool" ]; then
    echo "demo: $tool is not built (VANTORY_BUILD names the build)" >&2
    exit 1
  fi
done
rm -rf "$outdir"
mkdir -p "$outdir/set"
"$build/tools/vantory-demo-set" "$outdir/set" "${set_args[@]}" || exit 1
# The player finds the set beside itself, by its own name.
cp "$build/app/vantory" "$outdir/set/vantory"
echo "demo: $case_name: vantory-demo-set SET ${set_args[*]}; actions ${actions[*]}"
bash "$root/scripts/demo_drive.sh" "$outdir/set" "$outdir" "${actions[@]}"
