#!/usr/bin/env bash
# demo_numbers.sh OUTDIR [--grid 4]: reads the grabs that scripts/demo_case.sh (or
# demo_drive.sh) left in OUTDIR, in the order of OUTDIR/actions.txt, with
# vantory-numbers and prints a line a grab: what it followed, and for each
# tile that shows a numbered picture in any grab its number, the moment that
# number was taken (number / 20 s from the demo's first picture, in true
# time) and the change since the grab before; then whether the numbered
# tiles are in step (one number) or how far apart they are. A summary ends
# it: how many grabs had two or more tiles numbered and how many of those
# were in step, and how many showed one tile numbered and another not.
# Captures (50 frames a second of play) come first, each read frame by frame:
# for every tile the numbers shown, in order, as runs of consecutive numbers
# (each with the capture's time where it began), the numbers never shown,
# every picture shown after a later one (a number below the highest the
# tile showed before it, with the capture's time), the number the tile ends
# on, and how often the numbered tiles were on one number. With --grid 4 the
# window shows sixteen tiles, 4 x 4 (a set of more than 12 channels opens
# so), else four.
#
#   scripts/demo_case.sh correction-1 /tmp/x && scripts/demo_numbers.sh /tmp/x
#
# Settings (environment): VANTORY_BUILD (the build with vantory-numbers;
# default build/release).
set -uo pipefail
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
outdir="${1:-}"
grid=2
if [ $# -eq 3 ] && [ "$2" = --grid ]; then
  grid="$3"
elif [ $# -ne 1 ]; then
  outdir=""
fi
if [ -z "$outdir" ] || [ ! -f "$outdir/actions.txt" ]; then
  echo "usage: demo_numbers.sh OUTDIR [--grid 4] (a folder with the grabs and actions.txt)" >&2
  exit 2
fi
if [ "$grid" != 2 ] && [ "$grid" != 4 ]; then
  echo "demo_numbers: --grid takes 2 or 4 (tiles a row), not $grid" >&2
  exit 2
fi
numbers="${VANTORY_BUILD:-$root/build/release}/tools/vantory-numbers"
if [ ! -x "$numbers" ]; then
  echo "demo_numbers: $numbers is not built (VANTORY_BUILD names the build)" >&2
  exit 1
fi
# awk: read_tiles(n) takes a line of vantory-numbers into v[n, tile] (a
# number or "-"), marks in used[] the tiles that show a number and keeps in
# tiles the highest tile.
tiles_awk='
  function read_tiles(n,   i, kv, t) {
    for (i = 2; i <= NF; ++i) {
      split($i, kv, "=")
      t = substr(kv[1], 5) + 0
      v[n, t] = kv[2]
      if (kv[2] != "-") used[t] = 1
      if (t > tiles) tiles = t
    }
  }'

grabs=() captures=()
while IFS= read -r line; do
  case "${line%%:*}" in
    *.png) grabs+=("$outdir/${line%%:*}") ;;
    *.mkv) captures+=("$outdir/${line%%:*}") ;;
  esac
done <"$outdir/actions.txt"

# A capture (demo_drive's capture:N): every tile's numbers in the order shown,
# as runs of consecutive numbers with the capture's time at each run's start,
# the numbers inside the range shown that never were, and how far apart the
# numbered tiles were capture by capture.
read_capture() {
  local movie="$1" frames
  frames=$(mktemp -d -t demo-numbers.XXXXXX) || return 1
  if ! ffmpeg -nostdin -loglevel error -i "$movie" -compression_level 1 -start_number 0 \
    "$frames/%05d.png"; then
    echo "demo_numbers: cannot read $movie (ffmpeg)" >&2
    rm -rf "$frames"
    return 1
  fi
  grep -F "$(basename "$movie"):" "$outdir/actions.txt"
  "$numbers" --grid "$grid" "$frames"/*.png | awk "$tiles_awk"'
    { read_tiles(NR - 1) }
    END {
      for (t = 1; t <= tiles; ++t) {
        if (!(t in used)) continue
        runs = ""; last = ""; first = ""; count = 0; lo = ""; hi = ""
        back = ""; backs = 0
        delete seen
        for (n = 0; n < NR; ++n) {
          x = v[n, t]
          if (x == "-" || x == last) continue
          if (!(x in seen)) ++count
          seen[x] = 1
          if (lo == "" || x + 0 < lo + 0) lo = x
          if (hi != "" && x + 0 < hi + 0) {
            ++backs
            back = back sprintf(" %d after %d @%.2fs", x, hi, n / 50)
          }
          if (hi == "" || x + 0 > hi + 0) hi = x
          if (last != "" && x == last + 1) { last = x; continue }
          if (first != "") runs = runs (first == last ? first : first "-" last) " "
          runs = runs sprintf("@%.2fs:", n / 50)
          first = x; last = x
        }
        if (first != "") runs = runs (first == last ? first : first "-" last)
        missing = ""; gaps = 0
        for (x = lo + 0; x <= hi + 0; ++x) {
          if (x in seen) continue
          from = x
          while (x + 1 <= hi + 0 && !((x + 1) in seen)) ++x
          missing = missing (from == x ? from : from "-" x) " "
          gaps += x - from + 1
        }
        printf "  tile %d: %d pictures shown, in order: %s\n", t, count, runs
        printf "  tile %d: never shown between %s and %s: %s\n", t, lo, hi,
          gaps ? missing "(" gaps " pictures)" : "none"
        printf "  tile %d: shown after a later one: %s; ends on %s\n", t,
          backs ? backs " times:" back : "never", last
      }
      for (n = 0; n < NR; ++n) {
        shown = 0; blank = 0; a = ""; b = ""
        for (t = 1; t <= tiles; ++t) {
          if (!(t in used)) continue
          x = v[n, t]
          if (x == "-") { ++blank; continue }
          ++shown
          if (a == "" || x + 0 < a + 0) a = x
          if (b == "" || x + 0 > b + 0) b = x
        }
        if (shown >= 2) {
          ++several
          if (a == b) ++same
          else if (b - a <= 1) ++near
          if (b - a > apart) { apart = b - a; at = n }
        }
        if (shown >= 1 && blank >= 1) ++lone
      }
      printf "  %d captures (%.2f s); %d with two or more numbered tiles: %d on one number, %d one picture apart, most apart %d pictures (%.2f s, first at %.2f s); %d with a numbered tile beside one without\n",
        NR, NR / 50, several, same, near, apart, apart / 20, at / 50, lone
    }'
  rm -rf "$frames"
}

for movie in "${captures[@]}"; do
  read_capture "$movie"
done
[ "${#grabs[@]}" -gt 0 ] || exit 0

"$numbers" --grid "$grid" "${grabs[@]}" | awk -v actions="$outdir/actions.txt" "$tiles_awk"'
  BEGIN {
    while ((getline line < actions) > 0)
      what[substr(line, 1, index(line, ":") - 1)] = substr(line, index(line, ":") + 2)
  }
  {
    name[NR] = $1
    sub(".*/", "", name[NR])
    read_tiles(NR)
  }
  END {
    for (n = 1; n <= NR; ++n) {
      line = sprintf("%-26s %-34s", name[n], what[name[n]])
      lo = ""; hi = ""; shown = 0; blank = 0
      for (t = 1; t <= tiles; ++t) {
        if (!(t in used)) continue
        x = v[n, t]
        if (x == "-") {
          line = line sprintf("  %d: %-22s", t, "-")
          ++blank
          continue
        }
        ++shown
        change = (n > 1 && v[n - 1, t] != "-") ? sprintf(", %+d", x - v[n - 1, t]) : ""
        line = line sprintf("  %d: %-22s", t, sprintf("%d (%.2f s%s)", x, x / 20, change))
        if (lo == "" || x + 0 < lo + 0) lo = x
        if (hi == "" || x + 0 > hi + 0) hi = x
      }
      if (shown >= 2) {
        ++several
        if (lo == hi) { ++instep; line = line "  in step" }
        else line = line sprintf("  apart %d pictures (%.2f s)", hi - lo, (hi - lo) / 20)
      }
      if (shown >= 1 && blank >= 1) { ++lone; line = line "  one tile without a number" }
      print line
    }
    printf "%d grabs; %d with two or more numbered tiles, %d of them in step; %d with a numbered tile beside one without\n",
      NR, several, instep, lone
  }'
