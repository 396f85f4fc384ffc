// The faceplate's bitmaps, drawn with cairo: the panel behind every control (tolex, grille
// cloth, brushed control panel, group frames, knob scales, read-out windows) and one filmstrip
// per kind of control. Everything is procedural and seeded, so a run draws the same pixels.
#pragma once

#include "layout.h"

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace facegen {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A bitmap of the faceplate: its name in the description (also its file's base name) and
// its pixels.
struct Bitmap {
    std::string name;
    Surface surface;
};

// Every bitmap the description names, the panel first.
std::vector<Bitmap> drawBitmaps(const Layout& layout);

// Name of the filmstrip that a kind of control is drawn with.
const char* bitmapName(Kind kind);
constexpr const char* kPanelBitmap = "faceplate";

} // namespace facegen
