#!/usr/bin/env bash
# Bounded fuzzing of the readers of outside input, built with clang's libFuzzer, ASan and UBSan.
# Each target first runs its committed corpus once as a regression run, then fuzzes for a bounded
# time from a scratch copy of that corpus. Any crash, leak or sanitizer report fails the script;
# a crashing input is left in the scratch folder's artifacts for adding to the corpus.
# Installs nothing: clang and libclang-rt come from `make deps`.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-45}
CXX_FUZZ=${CXX_FUZZ:-clang++}

if [ "$FUZZ_SECONDS" -gt 60 ]; then
    FUZZ_SECONDS=60
fi
command -v "$CXX_FUZZ" >/dev/null || { echo "fuzz.sh: $CXX_FUZZ not found (run make deps)" >&2; exit 1; }

mkdir -p "$FUZZ_BUILD"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# name | reader sources | corpus folder
TARGETS=(
    "wavedata|source/wavedata.cpp|tests/fuzz/corpus/wavedata"
)

for entry in "${TARGETS[@]}"; do
    IFS='|' read -r name sources corpus <<<"$entry"
    binary="$FUZZ_BUILD/${name}_fuzz"
    echo "== fuzz target $name"
    # shellcheck disable=SC2086
    "$CXX_FUZZ" -std=c++17 -O1 -g -fno-omit-frame-pointer \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -Wall -Wextra -Isource \
        "tests/fuzz/${name}_fuzz.cpp" $sources -o "$binary"

    echo "-- regression run over $corpus"
    "$binary" -runs=0 "$corpus"/*

    scratch="$FUZZ_BUILD/${name}_corpus"
    artifacts="$FUZZ_BUILD/${name}_artifacts/"
    rm -rf "$scratch" "$artifacts"
    mkdir -p "$scratch" "$artifacts"
    echo "-- fuzzing for ${FUZZ_SECONDS} s"
    "$binary" -max_total_time="$FUZZ_SECONDS" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts" "$scratch" "$corpus"
done
echo "fuzz.sh: all targets clean"
