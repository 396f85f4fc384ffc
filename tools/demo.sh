#!/usr/bin/env bash
# The main job, run by `make demo` after the build: shows what the amplifier offers.
set -euo pipefail
build=${1:-build}
"$build/tools/controls/vellicor-controls"
