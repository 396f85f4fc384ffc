#!/usr/bin/env bash
# Bounded fuzzing of the readers of outside input, built with clang's libFuzzer, ASan and UBSan.
# Each target first runs its committed corpus once as a regression run, then fuzzes for a bounded
# time from a scratch copy of that corpus. Any crash, leak or sanitizer report fails the script;
# a crashing input is left in the scratch folder's artifacts for adding to the corpus.
# Installs nothing: clang and libclang-rt come from `make deps`.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
# Per target: with the builds, two targets keep the whole run at about a minute and a half.
FUZZ_SECONDS=${FUZZ_SECONDS:-35}
CXX_FUZZ=${CXX_FUZZ:-clang++}

if [ "$FUZZ_SECONDS" -gt 45 ]; then
    FUZZ_SECONDS=45
fi
command -v "$CXX_FUZZ" >/dev/null || { echo "fuzz.sh: $CXX_FUZZ not found (run make deps)" >&2; exit 1; }

mkdir -p "$FUZZ_BUILD"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The GUI layer's packages, its X11 window's (XCB, cairo's XCB surface, xkbcommon) included.
GUI_PACKAGES="cairo cairo-xcb xcb xkbcommon xkbcommon-x11 expat"
GUI_CFLAGS="-Isdk/vstgui/include -DVLK_FUZZ_RESOURCES=\"$PWD/tests/data/gui\" $(pkg-config --cflags $GUI_PACKAGES)"
GUI_LIBS="$(pkg-config --libs $GUI_PACKAGES) -ldl"

# name | reader sources | corpus folder | extra compile flags | extra libraries
TARGETS=(
    "wavedata|source/core/wavedata.cpp|tests/fuzz/corpus/wavedata||"
    "uidesc|$(echo sdk/vstgui/src/*.cpp)|tests/fuzz/corpus/uidesc|$GUI_CFLAGS|$GUI_LIBS"
)

for entry in "${TARGETS[@]}"; do
    IFS='|' read -r name sources corpus cflags libs <<<"$entry"
    binary="$FUZZ_BUILD/${name}_fuzz"
    dict=()
    if [ -f "tests/fuzz/${name}.dict" ]; then
        dict=("-dict=tests/fuzz/${name}.dict")
    fi
    echo "== fuzz target $name"
    # shellcheck disable=SC2086
    "$CXX_FUZZ" -std=c++17 -O1 -g -fno-omit-frame-pointer \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -Wall -Wextra -Isource/core $cflags \
        "tests/fuzz/${name}_fuzz.cpp" $sources $libs -o "$binary"

    echo "-- regression run over $corpus"
    "$binary" -runs=0 "$corpus"/*

    scratch="$FUZZ_BUILD/${name}_corpus"
    artifacts="$FUZZ_BUILD/${name}_artifacts/"
    rm -rf "$scratch" "$artifacts"
    mkdir -p "$scratch" "$artifacts"
    echo "-- fuzzing for ${FUZZ_SECONDS} s"
    "$binary" -max_total_time="$FUZZ_SECONDS" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 "${dict[@]}" -print_final_stats=1 -artifact_prefix="$artifacts" "$scratch" "$corpus"
done
echo "fuzz.sh: all targets clean"
