// The amplifier's faceplate (resources/Sorbel.uidesc) as the GUI layer builds it: its bitmaps,
// one control for each host parameter it shows, and the mouse reaching and editing every one.
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

const std::string kResources = std::string(VLK_SOURCE_DIR) + "/resources";

// The host parameters the faceplate edits: the amplifier's 18 controls under their labels (the
// id is the control's list position), bypass and the factory-preset list.
struct Parameter {
    const char* label;
    int32_t id;
};
const Parameter kParameters[] = {
    {"Gain Clean", 0},      {"Gain Drive", 1},   {"Flavor Drive", 2},   {"Clean Bass", 3},
    {"Clean Medium", 4},    {"Clean High", 5},   {"Drive Bass", 6},     {"Drive Medium", 7},
    {"Drive High", 8},      {"Clean Volume", 9}, {"channel switch", 10}, {"HP", 11},
    {"Drive volume", 12},   {"reverb_type", 13}, {"reverb", 14},        {"HQverb", 15},
    {"Presence", 16},       {"Loudspeaker", 17}, {"Bypass", 0x808},     {"Factory Presets", 0x70727374},
};

// Gives the frame the amplifier's knob mode (linear) and records what the controls report.
struct Recorder : IControlListener, VSTGUIEditorInterface {
    std::vector<std::string> log;

    static std::string entry(const char* what, CControl* c)
    {
        return std::string(what) + " " + std::to_string(c->getTag());
    }
    void valueChanged(CControl* c) override { log.push_back(entry("value", c)); }
    void controlBeginEdit(CControl* c) override { log.push_back(entry("begin", c)); }
    void controlEndEdit(CControl* c) override { log.push_back(entry("end", c)); }
    int32_t getKnobMode() const override { return kLinearMode; }
};

bool isEditable(CView* v)
{
    return dynamic_cast<CKnob*>(v) || dynamic_cast<COnOffButton*>(v) ||
           dynamic_cast<CKickButton*>(v);
}

void collect(CView* v, std::vector<CView*>& out)
{
    out.push_back(v);
    if (auto* c = dynamic_cast<CViewContainer*>(v))
        for (int32_t i = 0; i < c->getNbViews(); ++i)
            collect(c->getView(i), out);
}

class Faceplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        setResourcePath(kResources);
        description = owned(new UIDescription(CResourceDescription("Sorbel.uidesc")));
        ASSERT_TRUE(description->parse()) << description->getLastError();
        const UIAttributes* attributes = description->getViewAttributes("Editor");
        ASSERT_NE(attributes, nullptr);
        ASSERT_TRUE(attributes->getPointAttribute("size", size));
        frame = owned(new CFrame(CRect(0, 0, size.x, size.y), &recorder));
        CView* root = description->createView("Editor", nullptr);
        ASSERT_NE(root, nullptr) << description->getLastError();
        frame->addView(root);
        collect(root, views);
        for (CView* v : views)
            if (auto* c = dynamic_cast<CControl*>(v); c && isEditable(v))
                c->setListener(&recorder);
    }

    // The one mouse-editable control bound to a tag, or null.
    CControl* editableControl(int32_t tag) const
    {
        CControl* found = nullptr;
        for (CView* v : views) {
            auto* c = dynamic_cast<CControl*>(v);
            if (c && isEditable(v) && c->getTag() == tag) {
                EXPECT_EQ(found, nullptr) << "two controls edit tag " << tag;
                found = c;
            }
        }
        return found;
    }

    std::string text() const
    {
        std::ifstream in(kResources + "/Sorbel.uidesc");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Recorder recorder;
    SharedPointer<UIDescription> description;
    SharedPointer<CFrame> frame;
    CPoint size;
    std::vector<CView*> views;
};

} // namespace

TEST_F(Faceplate, BitmapsAreDeclaredUnderTheirOwnBaseNamesAndFitTheirViews)
{
    // A custom view gets its bitmap from the class attributes, looked up by name: the name must
    // be the file's base name, and a name never leads out of the resources folder.
    const std::string t = text();
    const std::regex bitmap("<bitmap name=\"([^\"]*)\" path=\"([^\"]*)\"/>");
    int declared = 0;
    for (auto it = std::sregex_iterator(t.begin(), t.end(), bitmap); it != std::sregex_iterator();
         ++it, ++declared) {
        const std::string name = (*it)[1], path = (*it)[2];
        EXPECT_EQ(path, name + ".png");
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(".."), std::string::npos);
        CBitmap* b = description->getBitmap(name.c_str());
        ASSERT_NE(b, nullptr) << name;
        EXPECT_GT(b->getWidth(), 0) << name << " does not load";
    }
    EXPECT_GE(declared, 2);

    for (CView* v : views) {
        CBitmap* b = v->getBackground();
        if (!b)
            continue;
        EXPECT_NE(description->lookupBitmapName(b), nullptr) << "a view draws an undeclared bitmap";
        EXPECT_EQ(b->getWidth(), v->getWidth());
        if (auto* strip = dynamic_cast<IMultiBitmapControl*>(v); strip && dynamic_cast<CKnob*>(v)) {
            EXPECT_EQ(strip->getHeightOfOneImage(), v->getHeight());
            EXPECT_EQ(b->getHeight(), strip->getHeightOfOneImage() * strip->getNumSubPixmaps());
        } else if (dynamic_cast<COnOffButton*>(v) || dynamic_cast<CKickButton*>(v)) {
            EXPECT_EQ(b->getHeight(), 2 * v->getHeight()); // released and pressed
        } else {
            EXPECT_EQ(b->getHeight(), v->getHeight());
        }
    }
}

TEST_F(Faceplate, EveryParameterHasOneControlInsideTheEditorAndKnobsShowTheirValue)
{
    std::vector<CControl*> editable;
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(p.label);
        EXPECT_EQ(description->getTagForName(p.label), p.id) << "tag name is the control's label";
        CControl* c = editableControl(p.id);
        ASSERT_NE(c, nullptr);
        editable.push_back(c);
        const CRect r = c->getViewSize();
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size.x && r.bottom <= size.y);

        // A knob's value is read out under it by a label bound to the same tag.
        if (!dynamic_cast<CKnob*>(c))
            continue;
        int readouts = 0;
        for (CView* v : views) {
            auto* label = dynamic_cast<CTextLabel*>(v);
            if (!label || label->getTag() != p.id)
                continue;
            ++readouts;
            const CRect lr = label->getViewSize();
            EXPECT_GE(lr.top, r.bottom - 8);
            EXPECT_NEAR((lr.left + lr.right) / 2, (r.left + r.right) / 2, 1);
        }
        EXPECT_EQ(readouts, 1);
    }
    for (size_t i = 0; i < editable.size(); ++i)
        for (size_t j = i + 1; j < editable.size(); ++j)
            EXPECT_FALSE(editable[i]->getViewSize().rectOverlap(editable[j]->getViewSize()))
                << editable[i]->getTag() << " overlaps " << editable[j]->getTag();
}

TEST_F(Faceplate, TheMouseEditsEveryControl)
{
    const CButtonState left(kLButton);
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(p.label);
        CControl* c = editableControl(p.id);
        ASSERT_NE(c, nullptr);
        recorder.log.clear();
        const float before = c->getValueNormalized();
        CPoint at = c->getViewSize().getCenter();
        frame->onMouseDown(at, left);
        // A knob is dragged up by 40 of its 200 pixels; a button is clicked where it was pressed.
        CPoint to = dynamic_cast<CKnob*>(c) ? CPoint(at.x, at.y - 40) : at;
        frame->onMouseMoved(to, left);
        frame->onMouseUp(to, left);
        const std::string tag = std::to_string(p.id);

        ASSERT_GE(recorder.log.size(), 3u);
        EXPECT_EQ(recorder.log.front(), "begin " + tag);
        EXPECT_EQ(recorder.log.back(), "end " + tag);
        for (size_t i = 1; i + 1 < recorder.log.size(); ++i)
            EXPECT_EQ(recorder.log[i], "value " + tag);
        if (dynamic_cast<CKnob*>(c)) {
            EXPECT_NEAR(c->getValueNormalized(), before + 0.2f, 1e-6);
        } else if (dynamic_cast<COnOffButton*>(c)) {
            EXPECT_EQ(c->getValueNormalized(), 1.f - before); // toggled
        } else {
            EXPECT_EQ(c->getValue(), c->getMin()); // a push button springs back
        }
    }
}

TEST_F(Faceplate, TheBypassLampLightsWhenBypassed)
{
    // The lamp above the footswitch is the reddest spot of the control: glowing red while the
    // amplifier is bypassed (value 1), a dark jewel while it plays.
    CControl* bypass = editableControl(0x808);
    ASSERT_NE(bypass, nullptr);
    const CRect r = bypass->getViewSize();
    const auto reddest = [&](float value) {
        bypass->setValue(value);
        CCairoDrawContext ctx(static_cast<int32_t>(size.x), static_cast<int32_t>(size.y));
        frame->drawFrame(&ctx);
        int most = -255;
        const auto lampBottom = static_cast<int32_t>(r.top + r.getHeight() / 3);
        for (auto y = static_cast<int32_t>(r.top); y < lampBottom; ++y)
            for (auto x = static_cast<int32_t>(r.left); x < static_cast<int32_t>(r.right); ++x) {
                const CColor c = ctx.getPixel(x, y);
                most = std::max(most, c.red - (c.green + c.blue) / 2);
            }
        return most;
    };
    const int playing = reddest(0.f);
    const int bypassed = reddest(1.f);
    EXPECT_GT(bypassed, 150);
    EXPECT_LT(playing, 90);
}
