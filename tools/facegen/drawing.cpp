/*
 * Draws the faceplate's bitmaps with cairo: one panel image and one filmstrip for each control
 * kind. The panel starts from textures filled pixel by pixel from seeded lattice noise, so the
 * output is the same on every run. Vector parts are then painted over them in a fixed order
 * (grille, metal panel, screws, corner guards, group frames, scales and readout windows), with the
 * positions taken from the Layout. Each filmstrip comes from strip(), which gives every frame its
 * own clipped band and has a per-kind lambda draw it at the angle or state its index stands for.
 * drawBitmaps returns the panel first and then one strip per kind, named by bitmapName.
 */
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace facegen {

namespace {

// ---------------------------------------------------------------------------------------------
// Colours and sizes
// ---------------------------------------------------------------------------------------------
struct Rgb {
    // Components run from 0 to 1 in use, but mix() and scale() can push them past either end.
    // channel() clamps them only where pixels are written directly.
    double r, g, b;
};

constexpr Rgb kTolex{0.095, 0.088, 0.083};
constexpr Rgb kPiping{0.89, 0.84, 0.72};
constexpr Rgb kCloth{0.36, 0.11, 0.10};      // oxblood
constexpr Rgb kClothWarp{0.30, 0.09, 0.085};
constexpr Rgb kPanelTop{0.84, 0.77, 0.59};   // brushed champagne, lit from above
constexpr Rgb kPanelBottom{0.70, 0.62, 0.44};
constexpr Rgb kInk{0.16, 0.12, 0.08};        // screen print on the panel
constexpr Rgb kEngraveDark{0.25, 0.19, 0.11};
constexpr Rgb kEngraveLight{1.0, 0.96, 0.84};
constexpr Rgb kTabClean{0.13, 0.30, 0.24};
constexpr Rgb kTabDrive{0.47, 0.09, 0.08};
constexpr Rgb kTabNeutral{0.13, 0.11, 0.09};
constexpr Rgb kReadoutWindow{0.06, 0.045, 0.035};
constexpr Rgb kBakelite{0.04, 0.04, 0.04};
constexpr Rgb kPointerInlay{0.95, 0.93, 0.87};
constexpr Rgb kLampGreen{0.35, 1.0, 0.45};
constexpr Rgb kLampRed{1.0, 0.22, 0.12};

// piping() strokes a path grown by half this width, so the inner edge of the cord lies on the edge
// of the rectangle it surrounds.
constexpr double kPipingWidth = 4.5;
constexpr double kPanelRadius = 8;
constexpr double kGroupRadius = 7;
constexpr double kClothThread = 3;     // width of one thread of the basket weave, pixels
constexpr double kScaleDigitHeight = 6.5;

// Radii of the parts of each knob, pixels from its centre.
constexpr double kChickenBase = 15.5;
// The head reaches 25.5 px from the centre against a base of 15.5, so the pointer overhangs the
// base. It stays inside the scale ticks, which start at kChickenScale.tick, 29.
constexpr double kChickenTip = 25.5;
constexpr double kSkirtRadius = 21;
// The knurl ridges of the skirted knob run between kCapRadius and kKnurlRadius. The printed
// pointer on the skirt starts 1 px outside the knurl.
constexpr double kCapRadius = 12.5;
constexpr double kKnurlRadius = 14.5;
constexpr double kMiniRadius = 11;

// Scales printed around the knobs: ticks from a radius outwards, numbers a gap beyond the long
// ticks.
struct Scale {
    // tick is the radius where every tick starts. minor and major are the lengths of unnumbered
    // and numbered ticks.
    double tick, minor, major;
};
// A numbered tick of the chicken knob ends at 29 + 5.5 = 34.5 px. knobScale then adds kNumberGap
// and half the number's extent to place the number.
constexpr Scale kChickenScale{29, 3, 5.5};
constexpr Scale kSkirtedScale{25, 3, 5.5};
constexpr double kNumberGap = 2.5;

constexpr double kPi = 3.14159265358979323846;
double rad(double degrees) { return degrees * kPi / 180; }

void setColor(cairo_t* cr, Rgb c, double alpha = 1)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// t = 0 gives a and t = 1 gives b. t is not clamped, so values outside 0..1 extrapolate.
Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// ---------------------------------------------------------------------------------------------
// Seeded noise: the textures are the same on every run and every machine.
// ---------------------------------------------------------------------------------------------
uint32_t hash(int32_t x, int32_t y, uint32_t seed)
{
    // The seed, x and y are each multiplied in and mixed by shifts, all in unsigned 32-bit
    // arithmetic that wraps. Negative coordinates therefore hash as their two's-complement bit
    // patterns and give valid results.
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
    h = (h ^ (h >> 15)) * 0xC2B2AE3Du;
    h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 13)) * 0x165667B1u;
    return h ^ (h >> 16);
}

// The top 24 bits of the hash are divided by 2^24, which gives values from 0 up to, but never
// reaching, 1.
double random01(int32_t x, int32_t y, uint32_t seed) { return (hash(x, y, seed) >> 8) / 16777216.0; }

// Smoothly interpolated lattice noise in 0..1.
double valueNoise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = random01(ix, iy, seed), b = random01(ix + 1, iy, seed);
    const double c = random01(ix, iy + 1, seed), d = random01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

uint8_t channel(double v)
{
    // Clamps to 0..1 and rounds to the nearest of 256 levels: 0.5 gives lround(127.5) = 128, and
    // 1.3 gives 255.
    return static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, v)) * 255));
}

// Fills an opaque image pixel by pixel.
template <typename PixelFunction>
void fillPixels(cairo_surface_t* s, PixelFunction colour)
{
    // Flushing before the direct writes and marking the surface dirty after them make cairo see
    // the new pixels. Rows are addressed through the stride because a row can be longer than width
    // × 4 bytes.
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            // Each pixel is written as one native-endian 32-bit word with alpha in the top byte,
            // which matches cairo's ARGB32 and RGB24 layouts. Full alpha means no premultiplying
            // is needed.
            row[x] = 0xFF000000u | (uint32_t(channel(c.r)) << 16) | (uint32_t(channel(c.g)) << 8) |
                     channel(c.b);
        }
    }
    cairo_surface_mark_dirty(s);
}

Surface image(int w, int h, cairo_format_t format = CAIRO_FORMAT_ARGB32)
{
    return Surface(cairo_image_surface_create(format, w, h));
}

// Builds a closed rounded rectangle from four quarter arcs, clockwise from the top-right corner.
// new_sub_path keeps a line from joining it to any earlier current point, so callers can add it to
// a path or start one with it.
void roundedRect(cairo_t* cr, const Rect& r, double radius)
{
    const double x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, rad(-90), 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, rad(90));
    cairo_arc(cr, x0 + radius, y1 - radius, radius, rad(90), rad(180));
    cairo_arc(cr, x0 + radius, y0 + radius, radius, rad(180), rad(270));
    cairo_close_path(cr);
}

// A negative d grows the rectangle. piping() uses −kPipingWidth / 2 to push its cord outward.
Rect inset(const Rect& r, double d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Polished chrome on a round part, lit from the top left.
void setChrome(cairo_t* cr, double cx, double cy, double radius)
{
    // The gradient runs diagonally across the part's bounding square, bright at the top left and
    // dark at the bottom right. The pattern can be destroyed right after set_source because the
    // context keeps its own reference.
    cairo_pattern_t* p =
        cairo_pattern_create_linear(cx - radius, cy - radius, cx + radius, cy + radius);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.95, 0.95, 0.94);
    cairo_pattern_add_color_stop_rgb(p, 0.5, 0.60, 0.61, 0.62);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.31, 0.31, 0.32);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Chrome hexagon nut of a switch, a corner at the given angle.
void hexNut(cairo_t* cr, double cx, double cy, double radius, double cornerDegrees)
{
    // On the empty path the first line_to acts as a move_to. cornerDegrees 30 puts corners at the
    // top and bottom with flat left and right sides; 0 puts corners left and right.
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        const double a = rad(cornerDegrees + 60 * i);
        cairo_line_to(cr, cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    cairo_close_path(cr);
    setChrome(cr, cx, cy, radius);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    setColor(cr, {0.15, 0.15, 0.15});
    cairo_stroke(cr);
}

// A straight mark along a knob's pointer from one radius to another, at the knob's angle.
void pointerMark(cairo_t* cr, double c, double angle, double from, double to, double width, Rgb colour)
{
    // The knob is centred at (c, c). Angle 0 points straight up (−y) and positive angles turn
    // clockwise, because cairo's y grows downward. save/restore keeps the rotation and line cap
    // from leaking to the caller.
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, rad(angle));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0, -from);
    cairo_line_to(cr, 0, -to);
    cairo_set_line_width(cr, width);
    setColor(cr, colour);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

// Levant-grain vinyl: a field of small pebbles lit from the top left.
Rgb tolex(int x, int y)
{
    // A bump map: the height field mixes two octaves of noise, and central differences give its
    // slope. light = 0.5 − 0.9 (dx + dy) darkens surfaces that rise toward the right or bottom, so
    // the grain looks lit from the top left. Negative light is cut to 0, and the broad noise
    // varies the overall level by ±8%.
    const auto height = [](double px, double py) {
        return 0.65 * valueNoise(px / 2.3, py / 2.3, 11) + 0.35 * valueNoise(px / 1.2, py / 1.2, 12);
    };
    const double dx = height(x + 1, y) - height(x - 1, y);
    const double dy = height(x, y + 1) - height(x, y - 1);
    const double light = 0.5 - 0.9 * (dx + dy);
    const double broad = 0.92 + 0.16 * valueNoise(x / 60.0, y / 60.0, 13);
    return scale(kTolex, broad * (0.55 + 0.9 * std::max(0.0, light)));
}

// Basket weave: squares of horizontal and vertical threads in turn, each thread rounded.
Rgb cloth(int x, int y)
{
    // Each 6 px cell (two threads) alternates direction like a checkerboard, and `across` picks
    // the thread and the place within it. For example, across = 4 gives thread 1 and t = (1 + 0.5)
    // / 3 = 0.5, so profile 1 (the brightest, thread centre). across = 3 gives t = 1/6 and profile
    // 0.5. Inputs from fillPixels are never negative, which the divisions and fmod here rely on.
    const int cell = static_cast<int>(2 * kClothThread);
    const bool horizontal = ((x / cell) + (y / cell)) % 2 == 0;
    const int across = horizontal ? y : x;
    const int along = horizontal ? x : y;
    const int thread = static_cast<int>(across / kClothThread);
    const double t = (std::fmod(across, kClothThread) + 0.5) / kClothThread;
    const double profile = std::sin(kPi * t);
    const double grain = 0.9 + 0.2 * valueNoise(along / 3.0, thread, 21);
    const Rgb base = horizontal ? kCloth : kClothWarp;
    return scale(base, (0.35 + 0.75 * profile) * grain);
}

// Brushed champagne aluminium: long horizontal streaks over a top-lit gradient.
Rgb brushed(int x, int y, const Rect& panel)
{
    // t is 0 at the panel top and 1 at its bottom. Pixels outside the panel extrapolate, but
    // drawPanel paints this image only through the panel's rounded path. Dividing x by a large
    // number and scaling y up stretches the noise into horizontal streaks.
    const double t = (y - panel.top) / panel.height();
    const double streak = 0.07 * (valueNoise(x / 140.0, y * 0.9, 31) - 0.5) +
                          0.05 * (valueNoise(x / 30.0, y * 1.7, 32) - 0.5) +
                          0.03 * (random01(x, y, 33) - 0.5);
    return scale(mix(kPanelTop, kPanelBottom, t), 1 + streak);
}

// ---------------------------------------------------------------------------------------------
// Panel furniture
// ---------------------------------------------------------------------------------------------

// The cream welt cord around the grille and the panel.
void piping(cairo_t* cr, const Rect& r, double radius)
{
    // Three strokes of one path, grown by half the cord width and with a radius grown by the same
    // amount so the corners stay concentric. First a wider translucent black shadow, then the
    // cream cord over it, then a thin pale highlight shifted 0.7 px up and left. save/restore
    // undoes that shift.
    cairo_save(cr);
    roundedRect(cr, inset(r, -kPipingWidth / 2), radius + kPipingWidth / 2);
    cairo_set_line_width(cr, kPipingWidth + 2);
    setColor(cr, {0, 0, 0}, 0.55);
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, kPipingWidth);
    setColor(cr, kPiping);
    cairo_stroke(cr);
    cairo_translate(cr, -0.7, -0.7);
    roundedRect(cr, inset(r, -kPipingWidth / 2), radius + kPipingWidth / 2);
    cairo_set_line_width(cr, 1.2);
    setColor(cr, {1, 0.98, 0.92}, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Chrome corner protector of a cabinet corner; the corner is given by its signs.
void cornerGuard(cairo_t* cr, double x, double y, int sx, int sy)
{
    // Scaling by the signs mirrors one shape into each corner: (−1, 1) at (kWidth, 0) draws the
    // top-right guard. The chrome gradient and the rivet at (7, 7) are mirrored along with it.
    constexpr double kSize = 22;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, sx, sy);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, kSize, 0);
    cairo_curve_to(cr, kSize, 8, 8, kSize, 0, kSize);
    cairo_close_path(cr);
    setChrome(cr, kSize / 2, kSize / 2, kSize / 2);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    setColor(cr, {0, 0, 0}, 0.6);
    cairo_stroke(cr);
    cairo_arc(cr, 7, 7, 1.8, 0, 2 * kPi);
    setColor(cr, {0.2, 0.2, 0.2});
    cairo_fill(cr);
    cairo_restore(cr);
}

// A slotted panel screw.
void screw(cairo_t* cr, double x, double y, double slantDegrees)
{
    // A translucent shadow offset down and right, a domed head with its highlight focus up and
    // left, then the slot turned by slantDegrees around the screw's centre.
    cairo_save(cr);
    cairo_arc(cr, x + 0.6, y + 0.9, 4.6, 0, 2 * kPi);
    setColor(cr, {0, 0, 0}, 0.35);
    cairo_fill(cr);
    cairo_pattern_t* p = cairo_pattern_create_radial(x - 1.5, y - 1.5, 0.5, x, y, 4.5);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.97, 0.97, 0.95);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.45, 0.45, 0.44);
    cairo_arc(cr, x, y, 4.3, 0, 2 * kPi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, rad(slantDegrees));
    cairo_move_to(cr, -3.3, 0);
    cairo_line_to(cr, 3.3, 0);
    cairo_set_line_width(cr, 1.1);
    setColor(cr, {0.15, 0.15, 0.15});
    cairo_stroke(cr);
    cairo_restore(cr);
}

// An engraved line: a dark cut with the light catching its lower edge.
void engrave(cairo_t* cr, double width)
{
    // Works on the caller's current path: stroke_preserve keeps it for the second stroke. The
    // thinner light line goes down first, and the wider dark cut is stroked over it, which clears
    // the path.
    cairo_save(cr);
    cairo_translate(cr, 0.8, 0.8);
    cairo_set_line_width(cr, width * 0.8);
    setColor(cr, kEngraveLight, 0.55);
    cairo_stroke_preserve(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, width);
    setColor(cr, kEngraveDark, 0.85);
    cairo_stroke(cr);
}

void groupFrame(cairo_t* cr, const Group& g)
{
    // After the engraved frame, the tab gets a shadow offset down and right, a fill that brightens
    // the accent colour by 1.35 at its top and darkens it to 0.8 at its bottom, and a faint light
    // outline. Any accent other than Clean or Drive gets the neutral colour.
    roundedRect(cr, g.frame, kGroupRadius);
    engrave(cr, 1.4);

    const Rect tab = g.tab();
    const Rgb fill = g.accent == Accent::Clean   ? kTabClean
                     : g.accent == Accent::Drive ? kTabDrive
                                                 : kTabNeutral;
    roundedRect(cr, {tab.left + 0.8, tab.top + 1.2, tab.right + 0.8, tab.bottom + 1.2}, 4);
    setColor(cr, {0, 0, 0}, 0.35);
    cairo_fill(cr);
    roundedRect(cr, tab, 4);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, tab.top, 0, tab.bottom);
    cairo_pattern_add_color_stop_rgb(p, 0, fill.r * 1.35, fill.g * 1.35, fill.b * 1.35);
    cairo_pattern_add_color_stop_rgb(p, 1, fill.r * 0.8, fill.g * 0.8, fill.b * 0.8);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_line_width(cr, 1);
    setColor(cr, kEngraveLight, 0.35);
    cairo_stroke(cr);
}

// A recessed window for a value read-out.
void readoutWindow(cairo_t* cr, const Rect& r)
{
    // Three stacked shapes make the recess. A light one grown by 1 px on every side, a dark one
    // grown only up and left (so a light lip shows at the bottom and right), then the window
    // itself. The last step darkens the top 5 px.
    roundedRect(cr, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, 4);
    setColor(cr, kEngraveLight, 0.6);
    cairo_fill(cr);
    roundedRect(cr, {r.left - 1, r.top - 1, r.right, r.bottom}, 4);
    setColor(cr, kEngraveDark, 0.9);
    cairo_fill(cr);
    roundedRect(cr, r, 3);
    setColor(cr, kReadoutWindow);
    cairo_fill(cr);
    // The upper edge shades the glass.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, r.top, 0, r.top + 5);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    roundedRect(cr, r, 3);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Stroke digits for the knob scales, drawn as lines so that the bitmaps need no font. Each
// glyph is a list of polylines in a box 0.6 wide and 1 high.
struct Glyph {
    std::vector<std::vector<std::pair<double, double>>> strokes;
};

// Returns 25 points from 0 to 2π, with the first and last the same, so the polyline closes when it
// is stroked as a glyph.
std::vector<std::pair<double, double>> ellipse(double cx, double cy, double rx, double ry)
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= 24; ++i) {
        const double a = 2 * kPi * i / 24;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

// The table is built once, on the first call, as a function-local static. d indexes it directly
// and must be 0..9. The 9 is the 6 turned half a turn inside the 0.6 × 1 box, through (x, y) →
// (0.6 − x, 1 − y).
const Glyph& digit(int d)
{
    static const std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g(10);
        g[0].strokes = {ellipse(0.3, 0.5, 0.27, 0.5)};
        g[1].strokes = {{{0.12, 0.2}, {0.34, 0.0}, {0.34, 1.0}}};
        g[2].strokes = {{{0.04, 0.22},
                         {0.13, 0.06},
                         {0.30, 0.0},
                         {0.47, 0.06},
                         {0.56, 0.22},
                         {0.52, 0.40},
                         {0.04, 1.0},
                         {0.58, 1.0}}};
        g[3].strokes = {{{0.04, 0.1},
                         {0.20, 0.0},
                         {0.42, 0.0},
                         {0.55, 0.12},
                         {0.55, 0.30},
                         {0.42, 0.45},
                         {0.24, 0.47},
                         {0.44, 0.50},
                         {0.58, 0.63},
                         {0.58, 0.86},
                         {0.43, 1.0},
                         {0.18, 1.0},
                         {0.02, 0.9}}};
        g[4].strokes = {{{0.46, 1.0}, {0.46, 0.0}, {0.02, 0.70}, {0.60, 0.70}}};
        g[5].strokes = {{{0.55, 0.0},
                         {0.10, 0.0},
                         {0.06, 0.45},
                         {0.30, 0.39},
                         {0.48, 0.45},
                         {0.58, 0.60},
                         {0.58, 0.83},
                         {0.45, 0.97},
                         {0.25, 1.0},
                         {0.03, 0.92}}};
        g[6].strokes = {{{0.52, 0.05},
                         {0.35, 0.0},
                         {0.15, 0.08},
                         {0.04, 0.35},
                         {0.04, 0.75},
                         {0.15, 0.95},
                         {0.32, 1.0},
                         {0.50, 0.93},
                         {0.58, 0.75},
                         {0.55, 0.55},
                         {0.42, 0.45},
                         {0.25, 0.44},
                         {0.10, 0.52},
                         {0.04, 0.65}}};
        g[7].strokes = {{{0.02, 0.0}, {0.58, 0.0}, {0.22, 1.0}}};
        g[8].strokes = {ellipse(0.3, 0.24, 0.22, 0.24), ellipse(0.3, 0.72, 0.27, 0.28)};
        g[9].strokes = g[6].strokes;
        for (auto& s : g[9].strokes)
            for (auto& p : s)
                p = {0.6 - p.first, 1.0 - p.second};
        return g;
    }();
    return glyphs[static_cast<size_t>(d)];
}

// Advance of a character of the stroke digits, in digit heights: the point is narrow.
double advance(char ch) { return ch == '.' ? 0.42 : 0.78; }

// Width of a number in stroke digits of the given height.
double strokeWidth(const std::string& text, double height)
{
    // Adds each character's advance, then removes the trailing gap after the last one. At height
    // 6.5, "10" is (0.78 + 0.78 − 0.18) × 6.5 = 8.97 px, and "2.5" is (0.78 + 0.42 + 0.78 − 0.18)
    // × 6.5 = 11.7 px.
    double w = -0.18;
    for (char ch : text)
        w += advance(ch);
    return w * height;
}

// Draws a number (digits and a point) centred on (x, y) in stroke digits of the given height.
void strokeNumber(cairo_t* cr, const std::string& text, double x, double y, double height)
{
    // y is the vertical centre, so a glyph's top is at y − height/2. The text is expected to hold
    // only digits and points, because every character other than '.' goes to digit() as ch − '0'.
    double left = x - strokeWidth(text, height) / 2;
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, height * 0.16);
    setColor(cr, kInk);
    for (char ch : text) {
        if (ch == '.') {
            // The point is a filled dot 0.4 heights below the centre, close to the baseline.
            cairo_arc(cr, left + 0.1 * height, y + height * 0.4, height * 0.15, 0, 2 * kPi);
            cairo_fill(cr);
        } else {
            // Each polyline starts with a move_to, so one stroke call draws all of a digit's
            // polylines without joining them.
            for (const auto& stroke : digit(ch - '0').strokes) {
                bool first = true;
                for (const auto& p : stroke) {
                    const double px = left + p.first * height,
                                 py = y - height / 2 + p.second * height;
                    first ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py);
                    first = false;
                }
            }
            cairo_stroke(cr);
        }
        left += advance(ch) * height;
    }
    cairo_restore(cr);
}

// Point at a radius and an angle (degrees clockwise from twelve o'clock) around a centre.
std::pair<double, double> polar(double cx, double cy, double radius, double degrees)
{
    // Angles run clockwise from twelve o'clock in y-down coordinates. polar(0, 0, 10, 0) is (0,
    // −10) and polar(0, 0, 10, 90) is (10, 0).
    return {cx + radius * std::sin(rad(degrees)), cy - radius * std::cos(rad(degrees))};
}

// The knob's scale: a tick at every mark, longer where it is numbered, and the numbers outside
// them, each as far out as its box needs to clear the ticks in its direction.
void knobScale(cairo_t* cr, const Control& c, const Scale& s)
{
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, kInk);
    for (const Mark& m : c.scale) {
        const double a = markAngle(m);
        const double len = m.numbered ? s.major : s.minor;
        const auto [x0, y0] = polar(c.cx, c.cy, s.tick, a);
        const auto [x1, y1] = polar(c.cx, c.cy, s.tick + len, a);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_set_line_width(cr, m.numbered ? 1.5 : 1.1);
        cairo_stroke(cr);
        if (!m.numbered)
            continue;
        const std::string text = markText(m.value);
        // Projects the number's half box onto the radial direction: the half width counts fully at
        // 3 or 9 o'clock and the half height at 12 or 6. On the chicken scale, "10" at 90° has
        // halfExtent 8.97 / 2 ≈ 4.49, so its centre sits at 29 + 5.5 + 2.5 + 4.49 ≈ 41.5 px.
        const double halfExtent =
            std::abs(std::sin(rad(a))) * strokeWidth(text, kScaleDigitHeight) / 2 +
            std::abs(std::cos(rad(a))) * kScaleDigitHeight / 2;
        const auto [nx, ny] = polar(c.cx, c.cy, s.tick + s.major + kNumberGap + halfExtent, a);
        strokeNumber(cr, text, nx, ny, kScaleDigitHeight);
    }
    cairo_restore(cr);
}

// A dot at every position of a stepped knob; the small knob also numbers its positions.
void positionMarks(cairo_t* cr, const Control& c)
{
    // The mini knob's dots sit at radius 16, with its position texts at 23. Other stepped knobs
    // get only dots at 30.5, just outside the chicken head's reach of 25.5.
    const bool mini = c.kind == Kind::MiniKnob;
    const double dotRadius = mini ? 16 : 30.5;
    for (size_t p = 0; p < c.positions.size(); ++p) {
        const double a = stepAngle(c, static_cast<int>(p));
        const auto [x, y] = polar(c.cx, c.cy, dotRadius, a);
        cairo_arc(cr, x, y, mini ? 1.4 : 1.8, 0, 2 * kPi);
        setColor(cr, kInk);
        cairo_fill(cr);
        if (mini) {
            const auto [nx, ny] = polar(c.cx, c.cy, 23, a);
            strokeNumber(cr, c.positions[p], nx, ny, kScaleDigitHeight);
        }
    }
}

// A soft shadow cast by a round part onto the panel, light from the top left.
void discShadow(cairo_t* cr, double cx, double cy, double radius, double strength)
{
    // The shadow is centred 1.5 px right and 2.5 px down. It holds full strength out to 0.7 r and
    // fades to nothing at r + 3.5.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(cx + 1.5, cy + 2.5, radius * 0.7, cx + 1.5, cy + 2.5, radius + 3.5);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, strength);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx + 1.5, cy + 2.5, radius + 3.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// ---------------------------------------------------------------------------------------------
// The panel behind the controls
// ---------------------------------------------------------------------------------------------
Surface drawPanel(const Layout& l)
{
    // The panel has no alpha (RGB24) and is covered by vinyl first. Each later texture is a
    // full-size image used as a source at (0, 0) through a path, so its pixel coordinates match
    // the panel's. Later steps paint over earlier ones, so the order here is the stacking order.
    Surface s = image(kWidth, kHeight, CAIRO_FORMAT_RGB24);
    fillPixels(s.get(), [](int x, int y) { return tolex(x, y); });

    cairo_t* cr = cairo_create(s.get());

    // Grille cloth, shaded where it recedes behind the frame.
    Surface clothImage = image(kWidth, kHeight, CAIRO_FORMAT_RGB24);
    fillPixels(clothImage.get(), [](int x, int y) { return cloth(x, y); });
    roundedRect(cr, l.grille, 6);
    cairo_set_source_surface(cr, clothImage.get(), 0, 0);
    cairo_fill(cr);
    for (int i = 0; i < 10; ++i) {
        roundedRect(cr, inset(l.grille, i), 6);
        setColor(cr, {0, 0, 0}, 0.09);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    piping(cr, l.grille, 6);

    // The control panel.
    Surface metal = image(kWidth, kHeight, CAIRO_FORMAT_RGB24);
    fillPixels(metal.get(), [&](int x, int y) { return brushed(x, y, l.panel); });
    roundedRect(cr, l.panel, kPanelRadius);
    cairo_set_source_surface(cr, metal.get(), 0, 0);
    cairo_fill(cr);
    // Bevel: lit top edge, shaded bottom edge.
    roundedRect(cr, inset(l.panel, 1), kPanelRadius - 1);
    cairo_pattern_t* bevel = cairo_pattern_create_linear(0, l.panel.top, 0, l.panel.bottom);
    cairo_pattern_add_color_stop_rgba(bevel, 0, 1, 1, 1, 0.7);
    cairo_pattern_add_color_stop_rgba(bevel, 0.5, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(bevel, 1, 0, 0, 0, 0.5);
    cairo_set_source(cr, bevel);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_pattern_destroy(bevel);
    piping(cr, l.panel, kPanelRadius);

    screw(cr, l.panel.left + 9, l.panel.top + 9, 30);
    screw(cr, l.panel.right - 9, l.panel.top + 9, -20);
    screw(cr, l.panel.left + 9, l.panel.bottom - 9, 75);
    screw(cr, l.panel.right - 9, l.panel.bottom - 9, 10);

    // The four guards sit at the image corners, with signs that mirror the shape inward.
    cornerGuard(cr, 0, 0, 1, 1);
    cornerGuard(cr, kWidth, 0, -1, 1);
    cornerGuard(cr, 0, kHeight, 1, -1);
    cornerGuard(cr, kWidth, kHeight, -1, -1);

    for (const Group& g : l.groups)
        groupFrame(cr, g);

    // Both kinds of continuous knob get numbered scales, with different tick radii. Selector and
    // mini knobs get position dots instead, and the other kinds get no marks. Any control with a
    // readout gets its window, whatever its kind.
    for (const Control& c : l.controls) {
        switch (c.kind) {
        case Kind::ChickenKnob:
            knobScale(cr, c, kChickenScale);
            break;
        case Kind::SkirtedKnob:
            knobScale(cr, c, kSkirtedScale);
            break;
        case Kind::Selector:
        case Kind::MiniKnob:
            positionMarks(cr, c);
            break;
        default:
            break;
        }
        if (c.readout)
            readoutWindow(cr, readoutRect(c));
    }
    cairo_destroy(cr);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Knobs. Each frame is drawn from scratch at its angle; the light stays at the top left, so
// only the parts that turn (pointer, knurl, head) move between frames.
// ---------------------------------------------------------------------------------------------

// Black bakelite disc, lit from the top left.
void bakeliteDisc(cairo_t* cr, double cx, double cy, double radius)
{
    // The highlight focus is up and left of the centre, which makes the disc look lit from the top
    // left.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.45,
                                                     radius * 0.1, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.30, 0.30, 0.30);
    cairo_pattern_add_color_stop_rgb(p, 0.6, 0.09, 0.09, 0.09);
    cairo_pattern_add_color_stop_rgb(p, 1, kBakelite.r, kBakelite.g, kBakelite.b);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// The chicken head's outline in its own frame (pointing up from the origin): a rounded tip,
// two straight flanks and a round heel, the flanks tangent to both.
void chickenHeadPath(cairo_t* cr, double tip, double heel, double heelRadius, double tipRadius)
{
    // The tip circle's centre sits tipRadius inside the tip, and the heel circle's centre sits at
    // +heel. a is the angle of the common tangent's normal: sin a = −(heelRadius − tipRadius) / d.
    // For the chicken values, d = 7 + 23.3 = 30.3 and sin a ≈ −0.208, so a ≈ −12°. The tip arc
    // then runs over the top from about 192° to 348°, and the heel arc runs under the bottom from
    // −12° to 192°. The joining lines that cairo_arc and close_path add are the flanks.
    const double tipCentre = -(tip - tipRadius);
    const double d = heel - tipCentre;
    const double ny = -(heelRadius - tipRadius) / d;
    const double a = std::atan2(ny, std::sqrt(1 - ny * ny)); // angle of the right flank's normal
    cairo_new_path(cr);
    cairo_arc(cr, 0, tipCentre, tipRadius, kPi - a + 0, 2 * kPi + a);
    cairo_arc(cr, 0, heel, heelRadius, a, kPi - a);
    cairo_close_path(cr);
}

void drawChickenHead(cairo_t* cr, double c, double angle, double tipRadius)
{
    // The heel reaches 7 + 8.5 = 15.5 px behind the centre, which equals kChickenBase, so the back
    // of the head meets the base's rim.
    constexpr double kHeel = 7, kHeelRadius = 8.5, kTipRound = 2.2;
    // The path is built under a temporary transform. cairo stores it in device space, so it stays
    // in place after the restore and can be filled or stroked in plain coordinates.
    const auto headPath = [&](double dx, double dy) {
        cairo_save(cr);
        cairo_translate(cr, c + dx, c + dy);
        cairo_rotate(cr, rad(angle));
        chickenHeadPath(cr, tipRadius, kHeel, kHeelRadius, kTipRound);
        cairo_restore(cr);
    };
    // Shadow of the head on the base and the panel.
    headPath(1.6, 2.6);
    setColor(cr, {0, 0, 0}, 0.4);
    cairo_fill(cr);

    headPath(0, 0);
    setColor(cr, {0.07, 0.07, 0.07});
    cairo_fill_preserve(cr);
    // The head is clipped (fill_preserve kept its path), then two half rectangles are laid over it
    // in the head's own frame: x < 0 is the left flank and x ≥ 0 the right. Pointing up (angle 0),
    // leftFlankLit ≈ 0.707, so the left flank gets alpha 0.19 and the right 0.05. At 135° both get
    // 0.05.
    cairo_save(cr);
    cairo_clip(cr);
    // The head is a ridge: the flank that faces the light (top left) is lit, the other shaded.
    cairo_translate(cr, c, c);
    cairo_rotate(cr, rad(angle));
    const double leftFlankLit = (std::cos(rad(angle)) + std::sin(rad(angle))) / std::sqrt(2.0);
    cairo_rectangle(cr, -20, -40, 20, 80);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + std::max(0.0, 0.2 * leftFlankLit));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, -40, 20, 80);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + std::max(0.0, -0.2 * leftFlankLit));
    cairo_fill(cr);
    cairo_restore(cr);
    // The clip used up the path and restore removed the clip, so the outline is built again and
    // stroked unclipped.
    headPath(0, 0);
    cairo_set_line_width(cr, 0.9);
    setColor(cr, {0, 0, 0}, 0.9);
    cairo_stroke(cr);

    // White line inlaid along the ridge of the pointer.
    pointerMark(cr, c, angle, 3, tipRadius - 3.2, 2.2, kPointerInlay);
}

// The round base under the head, its rim catching the light.
void chickenBase(cairo_t* cr, double c)
{
    bakeliteDisc(cr, c, c, kChickenBase);
    cairo_arc(cr, c, c, kChickenBase - 0.6, 0, 2 * kPi);
    // The rim's gradient runs diagonally: translucent white at the top left, almost clear in the
    // middle and dark at the bottom right.
    cairo_pattern_t* rim = cairo_pattern_create_linear(c - kChickenBase, c - kChickenBase,
                                                       c + kChickenBase, c + kChickenBase);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(rim, 0.5, 1, 1, 1, 0.05);
    cairo_pattern_add_color_stop_rgba(rim, 1, 0, 0, 0, 0.8);
    cairo_set_source(cr, rim);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);
}

// Shadow, then base, then head: each part covers the one before it.
void drawChickenKnob(cairo_t* cr, double size, double angle)
{
    const double c = size / 2;
    discShadow(cr, c, c, kChickenBase, 0.55);
    chickenBase(cr, c);
    drawChickenHead(cr, c, angle, kChickenTip);
}

// Spun-aluminium skirt with a printed pointer, knurled black cap with a white line.
void drawSkirtedKnob(cairo_t* cr, double size, double angle)
{
    const double c = size / 2;
    discShadow(cr, c, c, kSkirtRadius, 0.6);

    // Spun metal: the circular grooves light up in two opposite lobes whatever the rotation.
    constexpr int kWedges = 180;
    // 180 wedges of 2° each, shaded by cos(2(a + 45°)). This is brightest at the upper right and
    // lower left and darkest at the other two diagonals, and it does not depend on the knob's
    // angle. Each wedge's noise is seeded by its index, so every frame gets the same grain. The
    // extra 0.01 rad of overlap hides seams between neighbouring wedges.
    for (int i = 0; i < kWedges; ++i) {
        const double a0 = 2 * kPi * i / kWedges, a1 = 2 * kPi * (i + 1) / kWedges;
        const double lobe = std::cos(2 * (a0 + rad(45)));
        const double g = 0.60 + 0.24 * lobe + 0.03 * (random01(i, 0, 41) - 0.5);
        cairo_move_to(cr, c, c);
        cairo_arc(cr, c, c, kSkirtRadius, a0, a1 + 0.01);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, g, g, g * 0.98);
        cairo_fill(cr);
    }
    cairo_pattern_t* edge = cairo_pattern_create_radial(c, c, kSkirtRadius - 4, c, c, kSkirtRadius);
    cairo_pattern_add_color_stop_rgba(edge, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(edge, 1, 0, 0, 0, 0.45);
    cairo_arc(cr, c, c, kSkirtRadius, 0, 2 * kPi);
    cairo_set_source(cr, edge);
    cairo_fill(cr);
    cairo_pattern_destroy(edge);
    cairo_arc(cr, c, c, kSkirtRadius - 0.5, 0, 2 * kPi);
    cairo_set_line_width(cr, 1);
    setColor(cr, {0.1, 0.1, 0.1});
    cairo_stroke(cr);

    // Printed pointer on the skirt.
    pointerMark(cr, c, angle, kKnurlRadius + 1, kSkirtRadius - 1.5, 2, {0.05, 0.05, 0.05});
    cairo_save(cr);
    cairo_translate(cr, c, c);
    cairo_rotate(cr, rad(angle));
    // Knurled side of the cap: ridges turn with the knob.
    cairo_arc(cr, 0, 0, kKnurlRadius, 0, 2 * kPi);
    setColor(cr, {0.02, 0.02, 0.02});
    cairo_fill(cr);
    constexpr int kRidges = 36;
    // 36 ridges, one every 10°, drawn in the rotated frame so they move with the knob. A turn by a
    // multiple of 10° looks the same.
    for (int i = 0; i < kRidges; ++i) {
        const double a = 2 * kPi * i / kRidges;
        cairo_move_to(cr, kCapRadius * std::cos(a), kCapRadius * std::sin(a));
        cairo_line_to(cr, kKnurlRadius * std::cos(a), kKnurlRadius * std::sin(a));
    }
    cairo_set_line_width(cr, 0.9);
    cairo_set_source_rgba(cr, 0.45, 0.45, 0.45, 0.8);
    cairo_stroke(cr);
    cairo_restore(cr);

    // The cap is drawn over the knurl disc, leaving only a 2 px band of ridges visible between
    // 12.5 and 14.5 px.
    bakeliteDisc(cr, c, c, kCapRadius);
    pointerMark(cr, c, angle, 3.5, kCapRadius - 1.8, 2, kPointerInlay);
}

void drawMiniKnob(cairo_t* cr, double size, double angle)
{
    const double c = size / 2;
    discShadow(cr, c, c, kMiniRadius, 0.55);
    bakeliteDisc(cr, c, c, kMiniRadius);
    cairo_arc(cr, c, c, kMiniRadius - 0.5, 0, 2 * kPi);
    cairo_set_line_width(cr, 1);
    setColor(cr, {0, 0, 0});
    cairo_stroke(cr);
    pointerMark(cr, c, angle, 2.5, kMiniRadius - 1.8, 1.8, kPointerInlay);
}

// ---------------------------------------------------------------------------------------------
// Switches, lamps and buttons
// ---------------------------------------------------------------------------------------------

// Chrome bat-handle toggle seen from the front: hex nut, bushing and a lever leaning up or down.
void drawToggle(cairo_t* cr, double cx, double cy, bool up)
{
    // The nut is set at 30°, which puts its corners at the top and bottom. dir is −1 for a lever
    // pointing up (y grows downward), so the ball sits 19 px above or below the centre.
    constexpr double kNut = 9.5, kBushing = 5.5, kLever = 19, kBall = 3.8;
    discShadow(cr, cx, cy, kNut, 0.45);
    hexNut(cr, cx, cy, kNut, 30);
    cairo_arc(cr, cx, cy, kBushing, 0, 2 * kPi);
    setColor(cr, {0.22, 0.22, 0.23});
    cairo_fill(cr);

    const double dir = up ? -1 : 1;
    const double tipY = cy + dir * kLever;
    // Shadow of the lever on the panel.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx + 2.5, cy + 3);
    cairo_line_to(cr, cx + 2.5, tipY + 3);
    cairo_set_line_width(cr, 5);
    setColor(cr, {0, 0, 0}, 0.3);
    cairo_stroke(cr);
    // Tapered chrome shaft.
    cairo_move_to(cr, cx - 3, cy);
    cairo_line_to(cr, cx - 1.7, tipY);
    cairo_line_to(cr, cx + 1.7, tipY);
    cairo_line_to(cr, cx + 3, cy);
    cairo_close_path(cr);
    cairo_pattern_t* shaft = cairo_pattern_create_linear(cx - 3, 0, cx + 3, 0);
    cairo_pattern_add_color_stop_rgb(shaft, 0, 0.55, 0.55, 0.56);
    cairo_pattern_add_color_stop_rgb(shaft, 0.35, 0.98, 0.98, 0.98);
    cairo_pattern_add_color_stop_rgb(shaft, 1, 0.35, 0.35, 0.36);
    cairo_set_source(cr, shaft);
    cairo_fill(cr);
    cairo_pattern_destroy(shaft);
    cairo_pattern_t* ball =
        cairo_pattern_create_radial(cx - 1.2, tipY - 1.4, 0.4, cx, tipY, kBall);
    cairo_pattern_add_color_stop_rgb(ball, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(ball, 1, 0.42, 0.42, 0.43);
    cairo_arc(cr, cx, tipY, kBall, 0, 2 * kPi);
    cairo_set_source(cr, ball);
    cairo_fill(cr);
    cairo_pattern_destroy(ball);
}

// Jewel pilot lamp in a chrome bezel, lit or dark.
void drawLamp(cairo_t* cr, double cx, double cy, double radius, Rgb colour, bool lit)
{
    // A lit lamp first gets a halo from radius out to 2.2 × radius. The bezel, jewel and facets
    // follow in both states.
    if (lit) {
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, radius, cx, cy, radius * 2.2);
        cairo_pattern_add_color_stop_rgba(glow, 0, colour.r, colour.g, colour.b, 0.45);
        cairo_pattern_add_color_stop_rgba(glow, 1, colour.r, colour.g, colour.b, 0);
        cairo_arc(cr, cx, cy, radius * 2.2, 0, 2 * kPi);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    discShadow(cr, cx, cy, radius + 2, 0.4);
    cairo_arc(cr, cx, cy, radius + 2.2, 0, 2 * kPi);
    setChrome(cr, cx, cy, radius + 2.2);
    cairo_fill(cr);

    // A lit jewel goes from a centre mixed 55% toward white out to the full colour at the rim.
    // Green gives a centre of (0.7075, 1, 0.7525). A dark jewel uses 0.28 and 0.08 of the colour:
    // green's centre becomes (0.098, 0.28, 0.126).
    const Rgb centre = lit ? mix(colour, {1, 1, 1}, 0.55) : scale(colour, 0.28);
    const Rgb rim = lit ? colour : scale(colour, 0.08);
    cairo_pattern_t* jewel =
        cairo_pattern_create_radial(cx - radius * 0.2, cy - radius * 0.2, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgb(jewel, 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(jewel, 1, rim.r, rim.g, rim.b);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_set_source(cr, jewel);
    cairo_fill(cr);
    cairo_pattern_destroy(jewel);
    // Facets of the jewel.
    cairo_set_line_width(cr, 0.6);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.35 : 0.15);
    for (int i = 0; i < 6; ++i) {
        const double a = rad(60 * i);
        cairo_move_to(cr, cx + radius * 0.45 * std::cos(a), cy + radius * 0.45 * std::sin(a));
        cairo_line_to(cr, cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    cairo_stroke(cr);
    cairo_arc(cr, cx - radius * 0.35, cy - radius * 0.4, radius * 0.22, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.7);
    cairo_fill(cr);
}

// Chrome footswitch (as on a pedal) under its lamp.
void drawFootswitch(cairo_t* cr, double cx, double cy)
{
    // The nut is set at angle 0, so its corners point left and right. The domed button's highlight
    // sits up and to the left.
    constexpr double kNut = 15, kButton = 9.5;
    discShadow(cr, cx, cy, kNut, 0.5);
    hexNut(cr, cx, cy, kNut, 0);
    cairo_pattern_t* dome =
        cairo_pattern_create_radial(cx - 3, cy - 3.5, 0.5, cx, cy, kButton);
    cairo_pattern_add_color_stop_rgb(dome, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(dome, 0.5, 0.70, 0.70, 0.71);
    cairo_pattern_add_color_stop_rgb(dome, 1, 0.30, 0.30, 0.31);
    cairo_arc(cr, cx, cy, kButton, 0, 2 * kPi);
    cairo_set_source(cr, dome);
    cairo_fill(cr);
    cairo_pattern_destroy(dome);
}

// Round black push button in a chrome ring, up or held down.
void drawPushButton(cairo_t* cr, double cx, double cy, bool pressed)
{
    constexpr double kRing = 14, kCap = 10.5;
    discShadow(cr, cx, cy, kRing, 0.45);
    cairo_arc(cr, cx, cy, kRing, 0, 2 * kPi);
    setChrome(cr, cx, cy, kRing);
    cairo_fill(cr);
    // The black well, kCap + 1 wide, shows as a ring around whichever cap is drawn next. When
    // pressed, the cap shrinks by 1, moves 0.8 px down and right and is darkened by 35%. When up,
    // the full cap is shifted 0.5 px up and left.
    cairo_arc(cr, cx, cy, kCap + 1, 0, 2 * kPi);
    setColor(cr, {0.02, 0.02, 0.02});
    cairo_fill(cr);
    const double sink = pressed ? 0.8 : 0;
    if (pressed) {
        bakeliteDisc(cr, cx + sink, cy + sink, kCap - 1);
        cairo_arc(cr, cx + sink, cy + sink, kCap - 1, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_fill(cr);
    } else {
        bakeliteDisc(cr, cx - 0.5, cy - 0.5, kCap);
    }
}

// ---------------------------------------------------------------------------------------------
// Filmstrips: frames stacked vertically, frame 0 at the top.
// ---------------------------------------------------------------------------------------------
template <typename FrameFunction>
Surface strip(Kind kind, FrameFunction drawFrame)
{
    // The strip starts transparent (ARGB32) and is width by height × frames in size. Each frame is
    // clipped to its own band and translated, so drawFrame draws as if in a single width × height
    // image. save/restore keeps one frame's clip and offset out of the next.
    const KindGeometry g = geometry(kind);
    Surface s = image(g.width, g.height * g.frames);
    cairo_t* cr = cairo_create(s.get());
    for (int f = 0; f < g.frames; ++f) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, f * g.height, g.width, g.height);
        cairo_clip(cr);
        cairo_translate(cr, 0, f * g.height);
        drawFrame(cr, f, g);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return s;
}

Surface drawStrip(Kind kind)
{
    switch (kind) {
    case Kind::ChickenKnob:
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            // Frame 0 shows the knob at kSweepStart and the last frame at kSweepStart + kSweep,
            // with the angle linear in between. The division by frames − 1 needs at least two
            // frames.
            drawChickenKnob(cr, g.width, kSweepStart + kSweep * f / (g.frames - 1));
        });
    case Kind::SkirtedKnob:
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            drawSkirtedKnob(cr, g.width, kSweepStart + kSweep * f / (g.frames - 1));
        });
    case Kind::MiniKnob:
        // Frame f shows position (f + 1) / 2 of four.
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            // (f + 1) / 2 is integer division: frames 0..6 give positions 0, 1, 1, 2, 2, 3, 3.
            // Position p is at kMiniStart + kMiniSweep · p / 3, so there are four positions in
            // all.
            drawMiniKnob(cr, g.width, kMiniStart + kMiniSweep * ((f + 1) / 2) / 3);
        });
    case Kind::Selector:
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            // The selector reuses the chicken knob's base and head but steps across
            // kSelectorStart..kSelectorStart + kSelectorSweep.
            const double c = g.width / 2.0;
            discShadow(cr, c, c, kChickenBase, 0.55);
            chickenBase(cr, c);
            drawChickenHead(cr, c, kSelectorStart + kSelectorSweep * f / (g.frames - 1),
                            kChickenTip);
        });
    case Kind::ChannelSwitch:
        // Frame 0: lever up to the clean row, its green lamp lit; frame 1: down, red lamp.
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            const double c = g.width / 2.0;
            // The green lamp sits 22 px from the top and the red 22 px from the bottom, with the
            // toggle between them. In frame 0 the lever is up and green is lit; in frame 1 it is
            // down and red is lit.
            drawLamp(cr, c, 22, 7.5, kLampGreen, f == 0);
            drawLamp(cr, c, g.height - 22, 7.5, kLampRed, f == 1);
            drawToggle(cr, c, g.height / 2.0, f == 0);
        });
    case Kind::Toggle:
        // Frame 0 (lowest value): lever down.
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            drawToggle(cr, g.width / 2.0, g.height / 2.0, f == 1);
        });
    case Kind::BypassSwitch:
        // Frame 1 (bypassed): the lamp lights for what its caption says.
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            // The lamp sits 12 px from the top and the footswitch 22 px from the bottom. Only
            // frame 1 lights the lamp.
            drawLamp(cr, g.width / 2.0, 12, 6, kLampRed, f == 1);
            drawFootswitch(cr, g.width / 2.0, g.height - 22);
        });
    case Kind::KickButton:
        return strip(kind, [](cairo_t* cr, int f, const KindGeometry& g) {
            drawPushButton(cr, g.width / 2.0, g.height / 2.0, f == 1);
        });
    }
    return nullptr;
}

} // namespace

// Each name serves as both the bitmap's name and, with ".png", its file path. describe() writes
// them into the description file the same way. A kind outside these cases gets "".
const char* bitmapName(Kind kind)
{
    switch (kind) {
    case Kind::ChickenKnob:
        return "knob_chickenhead";
    case Kind::SkirtedKnob:
        return "knob_skirted";
    case Kind::MiniKnob:
        return "knob_mini";
    case Kind::Selector:
        return "knob_selector";
    case Kind::ChannelSwitch:
        return "switch_channel";
    case Kind::Toggle:
        return "switch_toggle";
    case Kind::BypassSwitch:
        return "switch_bypass";
    case Kind::KickButton:
        return "button_push";
    }
    return "";
}

// The panel comes first under kPanelBitmap, followed by the eight kinds in the same order that
// describe() lists their bitmaps.
std::vector<Bitmap> drawBitmaps(const Layout& l)
{
    std::vector<Bitmap> bitmaps;
    bitmaps.push_back({kPanelBitmap, drawPanel(l)});
    for (Kind k : {Kind::ChickenKnob, Kind::SkirtedKnob, Kind::MiniKnob, Kind::Selector,
                   Kind::ChannelSwitch, Kind::Toggle, Kind::BypassSwitch, Kind::KickButton})
        bitmaps.push_back({bitmapName(k), drawStrip(k)});
    return bitmaps;
}

} // namespace facegen
