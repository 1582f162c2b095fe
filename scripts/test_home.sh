# Sourced by the test scripts: `in_test_home CMD...` runs CMD (a command or a
# shell function) with HOME and the XDG folders in a folder made for the call
# under the temporary folder, and removes that folder afterwards. The test
# executables also make a home of their own per process; this covers what they
# start and the tests that are scripts. TMPDIR points into the folder too, so
# the homes and temporary files of test processes killed by a signal (which
# cannot remove their own) go with it.
in_test_home() {
  local folder status=0
  folder=$(mktemp -d "${TMPDIR:-/tmp}/vantory-run-XXXXXX") || return 1
  mkdir -m 700 "$folder"/home "$folder"/config "$folder"/data "$folder"/cache \
    "$folder"/state "$folder"/runtime "$folder"/tmp
  (
    export HOME=$folder/home XDG_CONFIG_HOME=$folder/config XDG_DATA_HOME=$folder/data \
      XDG_CACHE_HOME=$folder/cache XDG_STATE_HOME=$folder/state XDG_RUNTIME_DIR=$folder/runtime \
      TMPDIR=$folder/tmp
    "$@"
  ) || status=$?
  rm -rf "$folder"
  return "$status"
}
