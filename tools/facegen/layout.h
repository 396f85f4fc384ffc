// The amplifier's faceplate: where every control, caption, group and read-out sits. The bitmaps
// and the description file are both drawn from this one table, so a moved knob moves its scale,
// its caption and its read-out with it.
#pragma once

#include <string>
#include <vector>

namespace facegen {

struct Rect {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double centreX() const { return (left + right) / 2; }
};

// Editor size.
constexpr int kWidth = 1060;
constexpr int kHeight = 472;

// What a control looks like; each kind has one bitmap.
enum class Kind {
    ChickenKnob,   // large chicken-head: the channels' gain and volume
    SkirtedKnob,   // skirted knob: tone, flavor, presence, reverb level
    MiniKnob,      // small four-position knob of a secondary control
    Selector,      // chicken-head rotary switch over named positions
    ChannelSwitch, // lever between the two channel rows, with a lamp for each
    Toggle,        // two-position lever switch
    BypassSwitch,  // footswitch under its lamp
    KickButton,    // momentary push button
};

// Frame size and count of each kind's bitmap.
struct KindGeometry {
    int width, height, frames;
};
KindGeometry geometry(Kind kind);

// A mark of a knob's scale: a value in the control's own units, the number its read-out and the
// host show, printed where the knob points at that value.
struct Mark {
    double value;
    bool numbered;        // printed with its number; otherwise a tick alone
    double position = 0;  // the knob's normalized position at the value, from the plug-in
};

// A host-parameter control of the faceplate.
struct Control {
    std::string tagName;   // control-tag name: the control's label as the plug-in names it
    int tag;               // host parameter id
    Kind kind;
    double cx, cy;         // centre of the control's bitmap frame
    std::string caption;   // printed above the control
    bool readout;          // value read-out under the control
    std::vector<std::string> positions; // switch and selector positions, first = lowest value
    std::vector<Mark> scale; // printed around a continuous knob, in rising order
    std::string customView; // custom-view name the framework builds the control with, or empty

    Rect rect() const;
};

// The fixed host parameters that the faceplate shows besides the plug-in's controls.
constexpr int kBypassTag = 0x808;
constexpr int kFactoryPresetsTag = 0x70727374;

enum class Accent { Clean, Drive, Neutral };

// A framed group of controls with its title on a tab at the top edge.
struct Group {
    std::string title;
    Rect frame;
    Accent accent;
    Rect tab() const;
};

struct Layout {
    std::vector<Control> controls;
    std::vector<Group> groups;
    Rect grille;    // cloth band with the logo
    Rect panel;     // control panel
    Rect logo;      // logo text
};

const Layout& layout();

// Rotation of the knobs' pointers, in degrees clockwise from twelve o'clock.
constexpr double kSweepStart = -150;
constexpr double kSweep = 300;
constexpr double kSelectorStart = -120; // selector positions, evenly over the selector's sweep
constexpr double kSelectorSweep = 240;
constexpr double kMiniStart = -90;      // the four positions of the small knob
constexpr double kMiniSweep = 180;

// Pointer angle of position p of n on a stepped control.
double stepAngle(const Control& c, int p);
// Pointer angle of a continuous knob at a mark of its scale.
double markAngle(const Mark& m);
// A mark's number as printed: no trailing zeros, no zero before the point (".25", "1.5", "60").
std::string markText(double value);

// Boxes of the texts around a control, in editor coordinates.
Rect captionRect(const Control& c);
Rect readoutRect(const Control& c);
std::vector<Rect> positionRects(const Control& c);

} // namespace facegen
