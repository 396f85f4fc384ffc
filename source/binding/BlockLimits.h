// How much of a host's parameter queues and event lists one block can use. A host's counts are
// its word, not its lists: a list may claim billions of entries and answer every index of them
// (clamping the index, or repeating one entry). Every reader of a block's queues and events
// reads no further than these bounds, so that a block costs what it can use, whatever the host
// claims; an honest host's lists lie within them.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// `perFrame` entries for each of `frames` samples and `extra` besides, held to what an int32
// index reaches.
constexpr int32 entriesUsable(int32 frames, int64_t perFrame, int64_t extra)
{
    const int64_t n = std::max<int64_t>(frames, 0) * perFrame + extra;
    return static_cast<int32>(std::min<int64_t>(n, std::numeric_limits<int32>::max()));
}

// Points of one parameter's queue that a block of `frames` samples can use: a host means one
// point at each offset at most, and the 64 over leave room for a few steps (two points at one
// offset).
constexpr int32 pointsUsable(int32 frames)
{
    return entriesUsable(frames, 1, 64);
}

// Events of one list that a block of `frames` samples can use. The event input has 16 MIDI
// channels: a host that ends every note of each at one offset (a panic) sends 16 x 128
// note-offs at once, and one event for each channel at every sample is denser than any
// sequencer plays or a MIDI cable carries. A list longer than both together is no list a host
// means for one block.
constexpr int32 eventsUsable(int32 frames)
{
    return entriesUsable(frames, 16, 16 * 128);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
