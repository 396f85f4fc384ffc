#!/usr/bin/env bash
# The main job, run by `make demo` after the build: shows what the amplifier offers, then plays a
# short plucked-guitar phrase through it: the factory preset through the built VST 3 bundle in our
# command-line host, the drive channel without a host; and tells where the results are.
set -euo pipefail
build=${1:-build}
"$build/tools/controls/vellicor-controls"

out="$build/demo"
mkdir -p "$out"
"$build/tools/phrase/vellicor-phrase" "$out/phrase.wav"
# The factory preset is what a fresh instance holds: render it through the built VST 3 bundle,
# loaded by our command-line host like a real host would load it.
"$build/tools/vst3host/vst3host" "$build/VST3/Vellicor.vst3" --in "$out/phrase.wav" \
    --out "$out/factory-preset.wav"
"$build/tools/render/vellicor-render" --set "channel switch=1" --set "Gain Drive=40" \
    --set "Flavor Drive=1.4" --set "Loudspeaker=Cab3" --set "reverb=0.02" \
    "$out/phrase.wav" "$out/drive.wav"

echo
echo "Test phrase:                $(realpath "$out/phrase.wav")"
echo "Through the factory preset (VST 3 bundle in vst3host): $(realpath "$out/factory-preset.wav")"
echo "Through the drive channel:  $(realpath "$out/drive.wav")"
