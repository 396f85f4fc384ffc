#!/usr/bin/env bash
# The cost of an open editor at rest, measured by hand: the built bundle's editor in our
# command-line host, in an X server of its own (Xvfb), nothing moving; after the editor has
# settled, the CPU time (user + system, from /proc/PID/stat) that the host and the X server spend
# over a quiet stretch, each as a share of one core, and their sum. The goal is a sum of at most
# 1 %. Machines that are busy with other work inflate the figures; run it on a quiet one.
#
# Usage: tools/editor_idle.sh [build folder] [seconds measured]   (defaults: build, 10)
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
settle=3

host="$build/tools/vst3host/vst3host"
bundle="$build/VST3/Vellicor.vst3"
[ -x "$host" ] || { echo "no $host: build first" >&2; exit 1; }
[ -d "$bundle" ] || { echo "no $bundle: build first" >&2; exit 1; }

work=$(mktemp -d)
xpid=
hpid=
cleanup() {
    [ -n "$hpid" ] && kill "$hpid" 2>/dev/null || true
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

"$host" --editor "$bundle" --seconds $((settle + seconds + 5)) >"$work/host.log" 2>&1 &
hpid=$!
for _ in $(seq 100); do
    grep -q '^editor: window' "$work/host.log" && break
    sleep 0.1
done
grep -q '^editor: window' "$work/host.log" || { cat "$work/host.log" >&2; exit 1; }
sleep "$settle"

# utime + stime of a process, in clock ticks (the fields after the parenthesised name).
ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

h0=$(ticks "$hpid")
x0=$(ticks "$xpid")
t0=$(date +%s.%N)
sleep "$seconds"
h1=$(ticks "$hpid")
x1=$(ticks "$xpid")
t1=$(date +%s.%N)

awk -v h=$((h1 - h0)) -v x=$((x1 - x0)) -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" 'BEGIN {
    span = t1 - t0
    hp = 100 * h / hz / span
    xp = 100 * x / hz / span
    printf "editor at rest over %.1f s: host %.2f %% of a core, X server %.2f %%, ", span, hp, xp
    printf "together %.2f %% (goal: at most 1 %%)\n", hp + xp
}'
