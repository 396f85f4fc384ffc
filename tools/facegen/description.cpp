#include "description.h"
#include "drawing.h"

#include <cmath>
#include <sstream>

namespace facegen {

namespace {

std::string number(double v)
{
    std::ostringstream s;
    s << std::lround(v);
    return s.str();
}

std::string origin(const Rect& r) { return number(r.left) + ", " + number(r.top); }
std::string size(const Rect& r) { return number(r.width()) + ", " + number(r.height()); }

// One view element; attributes are written in the order given.
class View {
public:
    View(const char* viewClass, const Rect& r) { add("class", viewClass); place(r); }
    View& add(const char* name, const std::string& value)
    {
        text += std::string(" ") + name + "=\"" + value + "\"";
        return *this;
    }
    std::string line() const { return "\t\t<view" + text + "/>\n"; }

private:
    void place(const Rect& r)
    {
        add("origin", origin(r));
        add("size", size(r));
    }
    std::string text;
};

// A printed text: transparent, not a control anyone edits.
View label(const Rect& r, const std::string& title, const char* font, const char* colour)
{
    View v("CTextLabel", r);
    v.add("title", title)
        .add("font", font)
        .add("font-color", colour)
        .add("back-color", "clear")
        .add("style-no-frame", "true")
        .add("transparent", "true")
        .add("mouse-enabled", "false");
    return v;
}

View control(const Control& c)
{
    const KindGeometry g = geometry(c.kind);
    const char* viewClass = "CAnimKnob";
    if (c.kind == Kind::ChannelSwitch || c.kind == Kind::Toggle || c.kind == Kind::BypassSwitch)
        viewClass = "COnOffButton";
    else if (c.kind == Kind::KickButton)
        viewClass = "CKickButton";
    View v(viewClass, c.rect());
    if (!c.customView.empty())
        v.add("custom-view-name", c.customView);
    v.add("control-tag", c.tagName).add("bitmap", bitmapName(c.kind));
    if (std::string(viewClass) == "CAnimKnob")
        v.add("height-of-one-image", number(g.height)).add("sub-pixmaps", number(g.frames));
    return v;
}

// The value of a control as its parameter shows it, in the window under the control. Made by the
// framework's units label, which follows the value text with the control's units.
View readout(const Control& c)
{
    View v("CTextLabel", readoutRect(c));
    v.add("custom-view-name", "UnitsLabel")
        .add("control-tag", c.tagName)
        .add("font", "readout")
        .add("font-color", "readout")
        .add("back-color", "clear")
        .add("style-no-frame", "true");
    return v;
}

} // namespace

std::string describe(const Layout& l)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- The amplifier's faceplate. Written by tools/facegen (vellicor-facegen) with its "
           "bitmaps; do not edit by hand. -->\n"
           "<vstgui-ui-description version=\"1\">\n";

    out << "\t<bitmaps>\n";
    out << "\t\t<bitmap name=\"" << kPanelBitmap << "\" path=\"" << kPanelBitmap << ".png\"/>\n";
    for (Kind k : {Kind::ChickenKnob, Kind::SkirtedKnob, Kind::MiniKnob, Kind::Selector,
                   Kind::ChannelSwitch, Kind::Toggle, Kind::BypassSwitch, Kind::KickButton})
        out << "\t\t<bitmap name=\"" << bitmapName(k) << "\" path=\"" << bitmapName(k)
            << ".png\"/>\n";
    out << "\t</bitmaps>\n";

    out << "\t<colors>\n"
           "\t\t<color name=\"tolex\" rgba=\"#181615ff\"/>\n"
           "\t\t<color name=\"ink\" rgba=\"#291f14ff\"/>\n"
           "\t\t<color name=\"tab text\" rgba=\"#f3ead2ff\"/>\n"
           "\t\t<color name=\"readout\" rgba=\"#ffb347ff\"/>\n"
           "\t\t<color name=\"logo\" rgba=\"#efe4c6ff\"/>\n"
           "\t\t<color name=\"logo shadow\" rgba=\"#000000c0\"/>\n"
           "\t\t<color name=\"clear\" rgba=\"#00000000\"/>\n"
           "\t</colors>\n";

    out << "\t<fonts>\n"
           "\t\t<font name=\"logo\" font-name=\"DejaVu Serif\" size=\"46\" bold=\"true\" "
           "italic=\"true\"/>\n"
           "\t\t<font name=\"group\" font-name=\"DejaVu Sans Condensed\" size=\"11\" "
           "bold=\"true\"/>\n"
           "\t\t<font name=\"caption\" font-name=\"DejaVu Sans Condensed\" size=\"10\" "
           "bold=\"true\"/>\n"
           "\t\t<font name=\"position\" font-name=\"DejaVu Sans Condensed\" size=\"8.5\" "
           "bold=\"true\"/>\n"
           "\t\t<font name=\"readout\" font-name=\"DejaVu Sans Mono\" size=\"10\"/>\n"
           "\t</fonts>\n";

    // A control's tag name is its label, the name the plug-in gives the control.
    out << "\t<control-tags>\n";
    for (const Control& c : l.controls)
        out << "\t\t<control-tag name=\"" << c.tagName << "\" tag=\"" << c.tag << "\"/>\n";
    out << "\t</control-tags>\n";

    out << "\t<template name=\"" << kTemplateName << "\" class=\"CViewContainer\" origin=\"0, 0\" "
        << "size=\"" << kWidth << ", " << kHeight << "\" bitmap=\"" << kPanelBitmap
        << "\" background-color=\"tolex\">\n";

    View logo = label(l.logo, "Vellicor", "logo", "logo");
    logo.add("style-shadow-text", "true").add("shadow-color", "logo shadow");
    out << logo.line();
    for (const Group& g : l.groups)
        out << label(g.tab(), g.title, "group", "tab text").line();

    // Texts first, so that the controls lie above them.
    for (const Control& c : l.controls) {
        if (!c.caption.empty())
            out << label(captionRect(c), c.caption, "caption", "ink").line();
        const std::vector<Rect> boxes = positionRects(c);
        for (size_t p = 0; p < boxes.size(); ++p)
            out << label(boxes[p], c.positions[p], "position", "ink").line();
    }
    for (const Control& c : l.controls) {
        out << control(c).line();
        if (c.readout)
            out << readout(c).line();
    }
    out << "\t</template>\n</vstgui-ui-description>\n";
    return out.str();
}

} // namespace facegen
