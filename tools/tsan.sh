#!/usr/bin/env bash
# Data-race check: a ThreadSanitizer build in $1 with $2 jobs, building only what the tests
# labelled `tsan` need (the race test and the bundle it loads), then running those tests.
set -euo pipefail
build=${1:-build-tsan}
jobs=${2:-4}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSANITIZE=thread
cmake --build "$build" -j "$jobs" --target integration_race_tests Vellicor
cd "$build"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -L tsan
