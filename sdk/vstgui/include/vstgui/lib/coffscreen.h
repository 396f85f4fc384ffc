// Offscreen rendering of a frame into a PNG file, for tests and for looking at an editor.
#pragma once

#include "vstgui/lib/cframe.h"

namespace VSTGUI {

// Draws the whole frame into an image of the frame's size (transparent where nothing draws) and
// writes it as PNG; false when the frame is empty or the file cannot be written.
bool renderFrameToPNG(CFrame* frame, const char* path);

} // namespace VSTGUI
