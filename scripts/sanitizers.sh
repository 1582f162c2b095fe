# Sourced by the test scripts: how the sanitized builds' tests report, the
# same for CI, soak runs and fuzzing.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
