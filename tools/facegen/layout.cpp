#include "layout.h"

#include "mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace facegen {

namespace {

// Two rows of groups: the clean channel above, the drive channel below, each followed by the
// controls that both channels share. A control's centre sits kRowCentre below its group's top.
constexpr double kRow1Top = 152;
constexpr double kRow2Top = 306;
constexpr double kGroupHeight = 140;
constexpr double kRowCentre = 72;
constexpr double kCy1 = kRow1Top + kRowCentre;
constexpr double kCy2 = kRow2Top + kRowCentre;

// Columns of the channel rows: the tone stacks of both channels line up, and the clean row
// leaves the flavor column empty.
constexpr double kColGain = 180;
constexpr double kColFlavor = 267;
constexpr double kColBass = 349;
constexpr double kColMiddle = 431;
constexpr double kColTreble = 513;
constexpr double kColVolume = 600;

// Texts around a control, relative to its centre.
constexpr double kCaptionTop = -62;
constexpr double kCaptionHeight = 13;
constexpr double kCaptionWidth = 84;
constexpr double kReadoutTop = 40;
constexpr double kReadoutHeight = 15;
constexpr double kReadoutWidth = 56;
constexpr double kPositionHeight = 12;
constexpr double kPositionWidth = 44;
constexpr double kSelectorLabelRadius = 47;
constexpr double kMiniReadoutWidth = 30;

Control knob(const char* tagName, int tag, Kind kind, double cx, double cy, const char* caption,
             std::vector<Mark> scale = {})
{
    return Control{tagName, tag, kind, cx, cy, caption, true, {}, std::move(scale), {}};
}

// A scale of `intervals` even steps from lo to hi, every `numberEvery`-th mark numbered.
std::vector<Mark> even(double lo, double hi, int intervals, int numberEvery)
{
    std::vector<Mark> marks;
    for (int i = 0; i <= intervals; ++i)
        marks.push_back({lo + (hi - lo) * i / intervals, i % numberEvery == 0});
    return marks;
}

// The numbers and the ticks between them, in rising order.
std::vector<Mark> marks(std::vector<double> numbers, std::vector<double> ticks)
{
    std::vector<Mark> all;
    for (double v : numbers)
        all.push_back({v, true});
    for (double v : ticks)
        all.push_back({v, false});
    std::sort(all.begin(), all.end(),
              [](const Mark& a, const Mark& b) { return a.value < b.value; });
    return all;
}

Control toggle(const char* tagName, int tag, Kind kind, double cx, double cy, const char* caption,
               std::vector<std::string> positions)
{
    return Control{tagName, tag, kind, cx, cy, caption, false, std::move(positions), {}, {}};
}

Layout build()
{
    Layout l;
    l.grille = {24, 20, 1036, 122};
    l.panel = {24, 136, 1036, 458};
    l.logo = {330, 40, 730, 104};

    l.groups = {
        {"CHANNEL", {40, kRow1Top, 116, kRow2Top + kGroupHeight}, Accent::Neutral},
        {"CLEAN", {126, kRow1Top, 656, kRow1Top + kGroupHeight}, Accent::Clean},
        {"DRIVE", {126, kRow2Top, 656, kRow2Top + kGroupHeight}, Accent::Drive},
        {"REVERB", {668, kRow1Top, 886, kRow1Top + kGroupHeight}, Accent::Neutral},
        {"AMP", {896, kRow1Top, 1020, kRow1Top + kGroupHeight}, Accent::Neutral},
        {"OUTPUT", {668, kRow2Top, 1020, kRow2Top + kGroupHeight}, Accent::Neutral},
    };

    // The scales print each control's own values, the numbers its read-out and the host show.
    // Knobs stand 82 pixels apart, too close for numbers beside both of two neighbours: the
    // 0-to-1 controls number their ends and middle and tick every tenth, those that reach 2
    // number the whole values and tick every quarter. Gain Drive follows its volt-per-octave
    // travel, about an octave from number to number.
    const std::vector<Mark> unit = even(0, 1, 10, 5);
    const std::vector<Mark> twice = even(0, 2, 8, 4);
    const std::vector<Mark> driveGain = marks({1, 2, 4, 8, 15, 30, 60}, {1.5, 3, 6, 11, 21, 42});

    // In host-parameter order; the id is the control's position in the plug-in's list.
    l.controls = {
        knob("Gain Clean", 0, Kind::ChickenKnob, kColGain, kCy1, "GAIN", even(0, 10, 10, 1)),
        knob("Gain Drive", 1, Kind::ChickenKnob, kColGain, kCy2, "GAIN", driveGain),
        knob("Flavor Drive", 2, Kind::SkirtedKnob, kColFlavor, kCy2, "FLAVOR", twice),
        knob("Clean Bass", 3, Kind::SkirtedKnob, kColBass, kCy1, "BASS", unit),
        knob("Clean Medium", 4, Kind::SkirtedKnob, kColMiddle, kCy1, "MIDDLE", unit),
        knob("Clean High", 5, Kind::SkirtedKnob, kColTreble, kCy1, "TREBLE", unit),
        knob("Drive Bass", 6, Kind::SkirtedKnob, kColBass, kCy2, "BASS", unit),
        knob("Drive Medium", 7, Kind::SkirtedKnob, kColMiddle, kCy2, "MIDDLE", unit),
        knob("Drive High", 8, Kind::SkirtedKnob, kColTreble, kCy2, "TREBLE", unit),
        knob("Clean Volume", 9, Kind::ChickenKnob, kColVolume, kCy1, "VOLUME", unit),
        toggle("channel switch", 10, Kind::ChannelSwitch, 78, (kCy1 + kCy2) / 2, "",
               {"CLEAN", "DRIVE"}),
        knob("HP", 11, Kind::MiniKnob, 972, kCy2, "HP"),
        knob("Drive volume", 12, Kind::ChickenKnob, kColVolume, kCy2, "VOLUME", twice),
        toggle("reverb_type", 13, Kind::Toggle, 788, kCy1, "TYPE", {"SHORT", "LONG"}),
        knob("reverb", 14, Kind::SkirtedKnob, 719, kCy1, "LEVEL", even(0, 0.03, 6, 2)),
        toggle("HQverb", 15, Kind::Toggle, 846, kCy1, "QUALITY", {"ECO", "HQ"}),
        knob("Presence", 16, Kind::SkirtedKnob, 719, kCy2, "PRESENCE", unit),
        knob("Loudspeaker", 17, Kind::Selector, 843, kCy2, "CABINET"),
        toggle("Bypass", kBypassTag, Kind::BypassSwitch, 932, kCy1, "BYPASS", {}),
        toggle("Factory Presets", kFactoryPresetsTag, Kind::KickButton, 988, kCy1, "FACTORY", {}),
    };
    for (Control& c : l.controls) {
        if (c.kind == Kind::Selector)
            c.positions = {"NoCab", "Cab1", "Cab2", "Cab3", "Cab4", "Cab5"};
        if (c.kind == Kind::MiniKnob)
            c.positions = {"1", "2", "3", "4"};
        // Read-outs are the framework's units labels: the value text followed by the control's
        // units. The factory button loads the preset on release.
        if (c.kind == Kind::KickButton)
            c.customView = "SorbelKickButtonU";
    }
    if (!placeMarks(l.controls)) {
        std::fprintf(stderr, "facegen: the plug-in does not give every scaled knob a parameter\n");
        std::exit(1);
    }
    return l;
}

} // namespace

KindGeometry geometry(Kind kind)
{
    switch (kind) {
    case Kind::ChickenKnob:
        return {60, 60, 61};
    case Kind::SkirtedKnob:
        return {52, 52, 61};
    case Kind::MiniKnob:
        // Seven frames for four positions: the frame shown for a value and the position the
        // plug-in rounds it to agree (each inner position has two frames).
        return {34, 34, 7};
    case Kind::Selector:
        return {56, 56, 6};
    case Kind::ChannelSwitch:
        return {60, static_cast<int>(kCy2 - kCy1) + 44, 2};
    case Kind::Toggle:
        return {36, 56, 2};
    case Kind::BypassSwitch:
        return {44, 68, 2};
    case Kind::KickButton:
        return {34, 34, 2};
    }
    return {0, 0, 0};
}

Rect Control::rect() const
{
    const KindGeometry g = geometry(kind);
    return {cx - g.width / 2., cy - g.height / 2., cx + g.width / 2., cy + g.height / 2.};
}

Rect Group::tab() const
{
    const double w = 22 + 8.0 * static_cast<double>(title.size());
    return {frame.centreX() - w / 2, frame.top - 9, frame.centreX() + w / 2, frame.top + 9};
}

const Layout& layout()
{
    static const Layout l = build();
    return l;
}

double stepAngle(const Control& c, int p)
{
    const int n = static_cast<int>(c.positions.size());
    if (n < 2)
        return 0;
    if (c.kind == Kind::MiniKnob)
        return kMiniStart + kMiniSweep * p / (n - 1);
    return kSelectorStart + kSelectorSweep * p / (n - 1);
}

double markAngle(const Mark& m) { return kSweepStart + kSweep * m.position; }

std::string markText(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    std::string t = text;
    while (t.back() == '0')
        t.pop_back();
    if (t.back() == '.')
        t.pop_back();
    if (t.size() > 1 && t[0] == '0' && t[1] == '.')
        t.erase(0, 1);
    return t;
}

Rect captionRect(const Control& c)
{
    if (c.kind == Kind::ChannelSwitch)
        return {0, 0, 0, 0};
    return {c.cx - kCaptionWidth / 2, c.cy + kCaptionTop, c.cx + kCaptionWidth / 2,
            c.cy + kCaptionTop + kCaptionHeight};
}

Rect readoutRect(const Control& c)
{
    const double w = c.kind == Kind::MiniKnob ? kMiniReadoutWidth : kReadoutWidth;
    return {c.cx - w / 2, c.cy + kReadoutTop, c.cx + w / 2, c.cy + kReadoutTop + kReadoutHeight};
}

std::vector<Rect> positionRects(const Control& c)
{
    std::vector<Rect> boxes;
    const auto box = [](double x, double y) {
        return Rect{x - kPositionWidth / 2, y - kPositionHeight / 2, x + kPositionWidth / 2,
                    y + kPositionHeight / 2};
    };
    const Rect r = c.rect();
    switch (c.kind) {
    case Kind::Selector:
        for (size_t p = 0; p < c.positions.size(); ++p) {
            const double a = stepAngle(c, static_cast<int>(p)) * M_PI / 180;
            boxes.push_back(box(c.cx + kSelectorLabelRadius * std::sin(a),
                                c.cy - kSelectorLabelRadius * std::cos(a)));
        }
        break;
    case Kind::Toggle:
        // The lowest value holds the lever down.
        boxes = {box(c.cx, r.bottom + 7), box(c.cx, r.top - 7)};
        break;
    case Kind::ChannelSwitch:
        // Under each channel's lamp.
        boxes = {box(c.cx, kCy1 + 16), box(c.cx, kCy2 + 16)};
        break;
    default:
        break;
    }
    return boxes;
}

} // namespace facegen
