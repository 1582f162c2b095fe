#!/usr/bin/env bash
# demo_case.sh CASE [OUTDIR]: writes one of the numbered demo sets whose
# recorder's clock was not orderly into OUTDIR/set beside a copy of the
# player, drives the player through it (scripts/demo_drive.sh) and leaves the
# grabs in OUTDIR (default /tmp/demo-case/CASE), with OUTDIR/actions.txt
# saying what each grab followed. The pictures carry their number as a row
# of blocks along their top (bit n lit in block n); picture p of a channel is
# second p / 20 of the recordings in the order recorded.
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
#
# Settings (environment): VANTORY_BUILD (the build with the player, the
# demo-set tool and the grab tool; default build/release).
set -uo pipefail
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
case_name="${1:-}"
outdir="${2:-/tmp/demo-case/$case_name}"
build="${VANTORY_BUILD:-$root/build/release}"
export VANTORY_GRAB="${VANTORY_GRAB:-$build/tools/vantory-grab}"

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
  *)
    echo "usage: demo_case.sh setback-3600-2ch|setback-3600-4ch|split-files|dropout|steps-setback|three-recordings|day-fast [OUTDIR]" >&2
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
