# Sourced by the test scripts: busy loops that load the machine while tests
# run, ended when the script exits however it ends.
load_pids=()

stop_load() {
  if [ ${#load_pids[@]} -gt 0 ]; then
    kill "${load_pids[@]}" 2>/dev/null || true
    wait "${load_pids[@]}" 2>/dev/null || true
    load_pids=()
  fi
}

start_load() {  # number of busy loops
  local n=$1 i
  [ "$n" -gt 0 ] || return 0
  trap stop_load EXIT INT TERM
  for ((i = 0; i < n; i++)); do
    ( trap - EXIT INT TERM; while :; do :; done ) &
    load_pids+=($!)
  done
  echo "load: $n busy loops running"
}
