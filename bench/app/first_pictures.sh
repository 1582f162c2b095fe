#!/usr/bin/env bash
# first_pictures.sh [BUILD [PROGRAM]]: runs bench_first_pictures of the build
# tree BUILD (default build/release, configured with -DVANTORY_BENCH=ON) on a
# virtual X display against PROGRAM (default: the tree's own app/vantory; an
# older copy gives the figures before a change). The 16-channel set is written
# once into BUILD/bench-first-pictures and kept. BENCH_ROUNDS sets the rounds;
# BENCH_PREFIX a command to run the program under (e.g. perf record -g --).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(readlink -f "${1:-$root/build/release}")
for tool in Xvfb xauth xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "first_pictures: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
bench="$build/bench/app/bench_first_pictures"
program=$(readlink -f "${2:-$build/app/vantory}")
if [ ! -x "$bench" ]; then
  echo "first_pictures: $bench is not built (cmake --build $build --target bench_first_pictures)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=xcb
# The map page's web engine refuses its sandbox as root.
if [ "$(id -u)" = 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
XVFB_SCREEN=1280x1024x24 bash "$root/scripts/with_xvfb" "$bench" "$program" "$build/bench-first-pictures"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
