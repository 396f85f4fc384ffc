// The custom-view factory: the vocabulary of names and its order, the attributes each view reads,
// the meters' detector set-up, the plug-in's message 3 and what hostile descriptions cannot do.
#include "KickButtonSb.h"
#include "TextLabelEditSb.h"
#include "VuMeterSb.h"
#include "XYPadSb.h"
#include "editor_support.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

using namespace vlk::test;
using namespace VSTGUI;

namespace {

// The description the factory is handed: control tags, colours, and a listener for every tag.
const char* const kDescription =
    "<vstgui-ui-description version=\"1\">"
    "<colors><color name=\"amber\" rgba=\"#ffbf00ff\"/></colors>"
    "<control-tags>"
    "<control-tag name=\"Gain\" tag=\"0\"/><control-tag name=\"Kick\" tag=\"2\"/>"
    "<control-tag name=\"Level\" tag=\"3\"/><control-tag name=\"Meter\" tag=\"4\"/>"
    "<control-tag name=\"Lamp\" tag=\"7\"/><control-tag name=\"Far\" tag=\"99\"/>"
    "</control-tags></vstgui-ui-description>";

// The description's controller. Kick buttons and units edits take it as their listener and message
// 3 carries its address, so the tests compare against it; every change it is told of is ignored.
struct Listener : IController {
    void valueChanged(CControl*) override {}
};

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// Each test gets a fresh processor with the parsed description. Its control tags name controls by
// list position (Gain 0, Kick 2, Level 3, Meter 4, Lamp 7), and "Far" at 99 names no control at
// all.
class CustomViews : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        description = VSTGUI::owned(new UIDescription(CResourceDescription("none")));
        // The tag names and the "amber" colour resolve only through this parsed text, so the test
        // stops here if parsing fails.
        ASSERT_TRUE(description->parseText(kDescription, std::strlen(kDescription)));
        description->setController(&listener);
        // Stands for whatever the plug-in answers to message 3; describe() recognises it by its
        // address alone.
        plugInView = VSTGUI::owned(new CView(CRect(0, 0, 1, 1)));
    }

    // The factory's view for a name and attributes; the caller owns it.
    SharedPointer<CView> make(const char* name, Attributes attributes)
    {
        UIAttributes a;
        for (const auto& [key, value] : attributes)
            a.setAttribute(key, value);
        // Clearing the record first lets askedThePlugIn and message3 see only the messages of this
        // one call.
        plugIn->gui.clear();
        // owned() takes over the reference createCustomView hands back, so the view goes when the
        // last SharedPointer lets go of it.
        return VSTGUI::owned(proc->createCustomView(name, a, description, nullptr));
    }
    bool askedThePlugIn() const
    {
        // Only the last recorded message counts. The plug-in was asked when that message is
        // message 3, VIEW_MSG_CUSTOM_VIEW.
        return !plugIn->gui.empty() && plugIn->gui.back().block.message == VIEW_MSG_CUSTOM_VIEW;
    }
    // The plug-in's message 3 block as it saw it; an empty block, and a failure, when the
    // plug-in was asked nothing.
    const GuiMessage& message3() const
    {
        // An all-empty block lets the caller read fields without a null check after the failure
        // has been recorded.
        static const GuiMessage none{};
        if (plugIn->gui.empty()) {
            ADD_FAILURE() << "the plug-in was asked nothing";
            return none;
        }
        return plugIn->gui.back();
    }

    SharedPointer<UIDescription> description;
    SharedPointer<CView> plugInView;
    Listener listener;
};

// One line that tells which view the factory made and how.
std::string describe(CView* view, CView* plugInView)
{
    // Values are truncated to whole numbers, so an image height of 65.0 prints as "65".
    auto number = [](double v) { return std::to_string(static_cast<long long>(v)); };
    if (!view)
        return "null";
    // Checked before any cast, so the plug-in's own view is never reported as one of the factory's
    // classes.
    if (view == plugInView)
        return "plug-in view";
    if (auto* kick = dynamic_cast<CKickButtonSb*>(view))
        return "kick mode " + std::to_string(kick->getMouseMode()) + " tag " +
               std::to_string(kick->getTag());
    if (auto* pad = dynamic_cast<CXYPadSb*>(view))
        return std::string(pad->joystickMode ? "joystick" : "track pad") + " tag " +
               std::to_string(pad->getTag());
    if (auto* edit = dynamic_cast<CTextEditSb*>(view))
        return "units edit " + edit->getUnitsString() + " tag " + std::to_string(edit->getTag());
    if (auto* label = dynamic_cast<CTextLabelSb*>(view))
        return "units label " + label->getUnitsString();
    if (auto* meter = dynamic_cast<CVuMeterSb*>(view)) {
        std::string s = meter->isAnalog() ? "needle" : "led";
        s += meter->isInverted() ? " inverted" : "";
        s += " leds " + std::to_string(meter->getNbLed());
        // H, N and Z are printed only for needle meters. "AnalogMeterView_H65_Z52" with num-led 80
        // prints "needle leds 80 H65 N80 Z52", showing that the image count follows num-led.
        if (meter->isAnalog())
            s += " H" + number(meter->getHtOneImage()) + " N" + number(meter->getImageCount()) +
                 " Z" + number(meter->getZero_dB_Frame());
        return s;
    }
    return "other view";
}

// Names match exactly and case-sensitively. The kick suffixes U, DU and D give mouse modes 1, 0
// and 2, and the bare name gives 1. Meter names carry _H and an optional _Z number, and may have a
// prefix. Unknown names, and meters without num-led, go to the plug-in as message 3. An empty
// name, a units view whose tag names no control, and a units edit without a tag give null without
// asking.
TEST_F(CustomViews, TheVocabularyOfNamesInItsOrder)
{
    // Every question to the plug-in in this table returns plugInView, so a "plug-in view" row
    // means the name fell through to message 3.
    plugIn->customView = plugInView;
    const Attributes meter = {{"origin", "0, 0"}, {"size", "12, 100"}, {"bitmap", "led_on"},
                              {"off-bitmap", "led_off"}, {"num-led", "80"}};
    const Attributes meterWithoutLeds = {{"origin", "0, 0"}, {"size", "12, 100"},
                                         {"bitmap", "led_on"}, {"off-bitmap", "led_off"}};
    struct Row {
        const char* name;
        Attributes attributes;
        const char* view;
        bool askedPlugIn;
    };
    const Row rows[] = {
        {"SorbelKickButton", {{"control-tag", "Kick"}}, "kick mode 1 tag 2", false},
        {"SorbelKickButtonU", {}, "kick mode 1 tag -1", false},
        {"SorbelKickButtonDU", {}, "kick mode 0 tag -1", false},
        {"SorbelKickButtonD", {}, "kick mode 2 tag -1", false},
        {"sorbelkickbutton", {}, "plug-in view", true},
        {"SorbelKickButtonDUX", {}, "plug-in view", true},
        {"TrackPad", {{"control-tag", "Gain"}}, "track pad tag -1", false},
        {"Joystick", {}, "joystick tag -1", false},
        {"UnitsEdit", {{"control-tag", "Level"}}, "units edit dB tag 3", false},
        {"UnitsLabel", {{"control-tag", "Gain"}}, "units label dB", false},
        {"UnitsLabel", {{"control-tag", "Far"}}, "null", false},
        {"UnitsLabel", {{"control-tag", "Unknown"}}, "null", false},
        {"UnitsEdit", {}, "null", false},
        {"InvertedAnalogMeterView_H65_Z52", meter, "needle inverted leds 80 H65 N80 Z52", false},
        {"MyAnalogMeterView_H40_Z10", meter, "needle leds 80 H40 N80 Z10", false},
        {"AnalogMeterView_H65", meter, "needle leds 80 H65 N80 Z0", false},
        {"AnalogMeterView_H65_Z52", meterWithoutLeds, "plug-in view", true},
        {"MeterView", meter, "led leds 80", false},
        {"InvertedMeterView", meter, "led inverted leds 80", false},
        {"MeterView", meterWithoutLeds, "plug-in view", true},
        {"InvertedMeterViewX", meter, "plug-in view", true},
        {"meterview", meter, "plug-in view", true},
        {"Badge", {}, "plug-in view", true},
        {"", {}, "null", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SharedPointer<CView> view = make(row.name, row.attributes);
        // make() wraps every result in owned(), which would take a reference the fixture never
        // gave away for plugInView. remember() balances that, so the fixture's own reference
        // survives each row.
        if (view == plugInView)
            view->remember(); // the plug-in's view arrives with a reference for the editor
        EXPECT_EQ(describe(view, plugInView), row.view);
        EXPECT_EQ(askedThePlugIn(), row.askedPlugIn);
    }
    plugIn->customView = nullptr;

    // Without a plug-in nothing is made and nothing is asked.
    auto* bare = new Processor(nullptr);
    UIAttributes none;
    EXPECT_EQ(bare->createCustomView("SorbelKickButton", none, description, nullptr), nullptr);
    EXPECT_EQ(bare->createCustomView("Badge", none, description, nullptr), nullptr);
    // This processor was never handed to a SharedPointer, so its creation reference is dropped by
    // hand.
    bare->release();
}

// The text before the first comma and the text after it are each read as an integer. The fraction
// is dropped, and leading blanks and signs are accepted. Text that does not start a number reads
// 0, and text after a second comma is ignored. Without a comma the call returns false and leaves
// the point untouched. Values past the limit are held at ±16384.
TEST_F(CustomViews, ParseSizeReadsTwoIntegersAroundTheFirstComma)
{
    struct Row {
        const char* text;
        bool parsed;
        CPoint point;
    };
    const Row rows[] = {
        {"10, 20", true, {10, 20}},
        {"12.7, 3", true, {12, 3}},
        {" -5,+7", true, {-5, 7}},
        {"abc, 4", true, {0, 4}},
        {"3,4,5", true, {3, 4}},
        {"100 20", false, {1, 2}},
        {"", false, {1, 2}},
        // Beyond what a description may place: held at its coordinate limit.
        {"99999999999999999999, -99999999999", true, {16384, -16384}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Starting at (1, 2) rather than (0, 0) tells an untouched point apart from one that was
        // set to zero.
        CPoint p(1, 2);
        EXPECT_EQ(Processor::parseSize(row.text, p), row.parsed);
        EXPECT_EQ(p, row.point);
    }
}

// The rectangle is the origin plus the size: origin (10, 20) and size (30, 40) give right 40 and
// bottom 60.
TEST_F(CustomViews, RectangleFromOriginAndSize)
{
    const SharedPointer<CView> pad = make("TrackPad", {{"origin", "10, 20"}, {"size", "30, 40"}});
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getViewSize(), CRect(10, 20, 40, 60));
    // A size without a comma stays (0, 0); a negative size is empty.
    EXPECT_EQ(make("TrackPad", {{"origin", "10, 20"}, {"size", "30 40"}})->getViewSize(),
              CRect(10, 20, 10, 20));
    // The negative width leaves right equal to left, 10, while the height of 40 still gives bottom
    // 60.
    EXPECT_EQ(make("TrackPad", {{"origin", "10, 20"}, {"size", "-30, 40"}})->getViewSize(),
              CRect(10, 20, 10, 60));

    // An unknown name sends the same origin and size to the plug-in in message 3's own layout.
    make("Badge", {{"origin", "10, 20"}, {"size", "30, 40"}});
    // Index 2 holds the bottom (20 + 40 = 60) and index 3 the right (10 + 30 = 40), the reverse of
    // CRect's order.
    const int32_t* r = message3().block.viewRect;
    EXPECT_EQ((std::vector<int32_t>{r[0], r[1], r[2], r[3]}),
              (std::vector<int32_t>{10, 20, 60, 40})); // left, top, bottom, right
}

// A bare pad is white on white with frame width 1 and radius 6. A colour resolves either by name
// from the description or from #rrggbbaa text, and text that is neither leaves the default in
// place.
TEST_F(CustomViews, PadColoursFrameAndStyleBits)
{
    const SharedPointer<CView> plain = make("Joystick", {});
    auto* pad = dynamic_cast<CXYPadSb*>(plain.get());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getBackColor(), kWhiteCColor);
    EXPECT_EQ(pad->getFrameColor(), kWhiteCColor);
    EXPECT_EQ(pad->getFontColor(), kWhiteCColor);
    EXPECT_EQ(pad->getFrameWidth(), 1);    // not set without the attribute
    EXPECT_EQ(pad->getRoundRectRadius(), 6);

    const SharedPointer<CView> styled =
        make("TrackPad", {{"back-color", "amber"},
                          {"frame-color", "#102030ff"},
                          {"font-color", "no colour"},
                          {"frame-width", "3"},
                          {"round-rect-radius", "10.9"},
                          {"style-round-rect", "True"},
                          {"style-no-frame", "true"}});
    pad = dynamic_cast<CXYPadSb*>(styled.get());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getBackColor(), CColor(0xff, 0xbf, 0x00));
    EXPECT_EQ(pad->getFrameColor(), CColor(0x10, 0x20, 0x30));
    EXPECT_EQ(pad->getFontColor(), kWhiteCColor); // unresolved: stays white
    EXPECT_EQ(pad->getFrameWidth(), 3);
    // A radius of 10.9 gives 10: it is truncated, not rounded.
    EXPECT_EQ(pad->getRoundRectRadius(), 10);
    EXPECT_EQ(pad->getStyle() & kRoundRectStyle, 0); // only "true" counts
    EXPECT_EQ(pad->getStyle() & kNoFrame, kNoFrame);
    // The TrackPad name alone decides the mode; no attribute sets joystickMode.
    EXPECT_FALSE(pad->joystickMode);

    // A negative frame width or radius would stop cairo drawing the whole frame.
    const SharedPointer<CView> negative =
        make("TrackPad", {{"frame-width", "-4"}, {"round-rect-radius", "-2"}});
    pad = dynamic_cast<CXYPadSb*>(negative.get());
    ASSERT_NE(pad, nullptr);
    // Both are held at zero rather than falling back to the defaults of 1 and 6.
    EXPECT_EQ(pad->getFrameWidth(), 0);
    EXPECT_EQ(pad->getRoundRectRadius(), 0);
}

// The tag name "Kick" resolves through the description to 2, the Kick control's position. The
// bitmap name loads the "kick" resource image, and background-offset becomes the button's offset.
TEST_F(CustomViews, KickButtonTakesTagListenerBitmapAndOffset)
{
    const SharedPointer<CView> view = make(
        "SorbelKickButtonDU",
        {{"control-tag", "Kick"}, {"bitmap", "kick"}, {"background-offset", "4, 24"},
         {"origin", "5, 6"}, {"size", "40, 24"}});
    auto* kick = dynamic_cast<CKickButtonSb*>(view.get());
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->getTag(), kKick);
    EXPECT_EQ(kick->getListener(), &listener);
    ASSERT_NE(kick->getBackground(), nullptr);
    EXPECT_TRUE(kick->getBackground()->isLoaded());
    // A count of 1 means the factory keeps no reference of its own to the loaded bitmap once the
    // view has it.
    EXPECT_EQ(kick->getBackground()->getNbReference(), 1); // the view's own reference only
    EXPECT_EQ(kick->getOffset(), CPoint(4, 24));
    EXPECT_EQ(kick->getHeightOfOneImage(), 24);
}

// The units come from the control the tag names. The factory trims that control's own units buffer
// in place, so the plug-in reads "dB" afterwards too.
TEST_F(CustomViews, UnitsViewsTakeTheControlsUnitsTrimmedInThePlugInToo)
{
    CUICtrl* level = plugIn->getUICtrlByListIndex(kLevel);
    // Precondition: the fixture declared Level's units with two trailing blanks.
    ASSERT_STREQ(level->units, "dB  ");
    const SharedPointer<CView> view =
        make("UnitsEdit", {{"control-tag", "Level"}, {"title", "0.5"}, {"bitmap", ""}});
    auto* edit = dynamic_cast<CTextEditSb*>(view.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getUnitsString(), "dB");
    EXPECT_STREQ(level->units, "dB"); // the plug-in's own descriptor
    EXPECT_STREQ(edit->getText(), "0.5"); // the units show from the next setText
    EXPECT_EQ(edit->getListener(), &listener);
    // An empty bitmap name gives no background at all, not an empty bitmap.
    EXPECT_EQ(edit->getBackground(), nullptr);
    edit->setText("12.5");
    EXPECT_STREQ(edit->getText(), "12.5 dB");

    const SharedPointer<CView> labelView = make("UnitsLabel", {{"control-tag", "Gain"}});
    auto* label = dynamic_cast<CTextLabelSb*>(labelView.get());
    ASSERT_NE(label, nullptr);
    // A label made without a title starts with empty text.
    EXPECT_STREQ(label->getText(), "");
    EXPECT_EQ(label->getListener(), nullptr); // a label listens to nothing
}

// The detector settings are copied from the plug-in control whose label equals the tag's name. A
// tag that names no meter-capable control, or no tag at all, leaves the detector as it started.
TEST_F(CustomViews, MeterDetectorComesFromTheControlNamedByTheTag)
{
    const Attributes base = {{"origin", "0, 0"}, {"size", "12, 100"}, {"bitmap", "led_on"},
                             {"off-bitmap", "led_off"}, {"num-led", "10"}};
    auto meterFor = [&](const char* name, const char* tag) {
        UIAttributes a;
        for (const auto& [key, value] : base)
            a.setAttribute(key, value);
        if (tag)
            a.setAttribute("control-tag", tag);
        return VSTGUI::owned(
            dynamic_cast<CVuMeterSb*>(proc->createCustomView(name, a, description, nullptr)));
    };
    // The meter control's defaults: 10 ms attack, 500 ms release, analog, RMS, rate 20.
    auto meter = meterFor("MeterView", "Meter");
    ASSERT_TRUE(meter);
    EXPECT_FLOAT_EQ(meter->getDetector().sampleRate, 20.f);
    // These are the coefficients expected for 10 ms attack and 500 ms release at the meter rate of
    // 20.
    EXPECT_NEAR(meter->getDetector().attackCoef, 0.0066578, 1e-6);
    EXPECT_NEAR(meter->getDetector().releaseCoef, 0.90462, 1e-5);
    EXPECT_TRUE(meter->getDetector().analogTC);
    EXPECT_EQ(meter->getDetector().detectMode, 2u);
    EXPECT_EQ(meter->getDetector().envelope, 0.f);
    ASSERT_NE(meter->getOnBitmap(), nullptr);
    ASSERT_NE(meter->getOffBitmap(), nullptr);
    EXPECT_EQ(meter->getOnBitmap()->getHeight(), 100);

    // "Lamp" has no meter pointer: an LED meter still takes its settings, a needle does not.
    auto led = meterFor("MeterView", "Lamp");
    ASSERT_TRUE(led);
    EXPECT_FLOAT_EQ(led->getDetector().sampleRate, 20.f);
    EXPECT_EQ(led->getDetector().attackCoef, 0.f);
    EXPECT_EQ(led->getDetector().detectMode, 0u);
    auto needle = meterFor("AnalogMeterView_H10_Z5", "Lamp");
    ASSERT_TRUE(needle);
    // 44100 is the detector's starting rate, so it marks a meter whose set-up never ran.
    EXPECT_FLOAT_EQ(needle->getDetector().sampleRate, 44100.f); // never set up
    // No tag: no set-up either.
    auto untagged = meterFor("MeterView", nullptr);
    ASSERT_TRUE(untagged);
    EXPECT_FLOAT_EQ(untagged->getDetector().sampleRate, 44100.f);

    // Two controls of that name: the later one's settings stand.
    plugIn->getUICtrlByListIndex(kLamp)->setLabel("Meter");
    auto twice = meterFor("MeterView", "Meter");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->getDetector().detectMode, 0u);
    EXPECT_EQ(twice->getDetector().releaseCoef, 0.f);
}

// Message 3 carries each attribute. The tag arrives as a control index, and bitmap names gain
// ".png". Colours arrive as pointers only when they resolve by name or hex. style-no-frame counts
// only for "true", so "yes" leaves noFrame false. Empty or unresolved texts arrive as an empty
// name or no colour pointer.
TEST_F(CustomViews, MessageThreeCarriesEveryAttributeAndKeepsNoPointer)
{
    make("Badge", {{"control-tag", "Gain"},
                   {"background-offset", "3, 4"},
                   {"bitmap", "knob"},
                   {"handle-bitmap", ""},
                   {"off-bitmap", "../../etc/passwd"},
                   {"orientation", ""},
                   {"back-color", "amber"},
                   {"frame-color", ""},
                   {"font-color", "#000000ff"},
                   {"frame-width", "2"},
                   {"round-rect-radius", "7"},
                   {"style-round-rect", "true"},
                   {"style-no-frame", "yes"},
                   {"height-of-one-image", "40"},
                   {"sub-pixmaps", "31"}});
    const GuiMessage first = message3();
    EXPECT_EQ(first.viewName, "Badge");
    EXPECT_EQ(first.spareText, "");
    EXPECT_EQ(first.block.controlTag, 0);
    EXPECT_EQ(first.block.listener, &listener);
    EXPECT_EQ(first.block.offset[0], 3);
    EXPECT_EQ(first.block.offset[1], 4);
    // The plug-in receives the file name with ".png" added to the bitmap attribute.
    EXPECT_EQ(first.bitmapFile, "knob.png");
    EXPECT_EQ(first.handleBitmapFile, "");
    EXPECT_EQ(first.offBitmapFile, ""); // a name that leaves the resources folder
    EXPECT_EQ(first.orientation, "");
    ASSERT_TRUE(first.hasBackColor);
    EXPECT_EQ(first.backColor, CColor(0xff, 0xbf, 0x00));
    EXPECT_FALSE(first.hasFrameColor);
    ASSERT_TRUE(first.hasFontColor);
    // "#000000ff" resolves to black and so arrives through a pointer, setting hasFontColor.
    EXPECT_EQ(first.fontColor, kBlackCColor);
    EXPECT_EQ(first.block.frameWidth, 2);
    EXPECT_EQ(first.block.roundRectRadius, 7);
    EXPECT_TRUE(first.block.roundRect);
    EXPECT_FALSE(first.block.noFrame);
    EXPECT_EQ(first.block.frameHeight, 40);
    EXPECT_EQ(first.block.subPixmaps, 31);
    // make() passes no editor, and no window reaches the plug-in either.
    EXPECT_EQ(first.block.editor, nullptr);
    EXPECT_EQ(first.block.window, nullptr);
    EXPECT_FALSE(first.block.hasOwnGui);

    // The next call without those attributes: every field written again.
    make("Badge", {});
    const GuiMessage& second = message3();
    // Without a tag the index is -1, and the listener is left out as well.
    EXPECT_EQ(second.block.controlTag, -1);
    EXPECT_EQ(second.block.listener, nullptr);
    EXPECT_EQ(second.bitmapFile, "");
    EXPECT_EQ(second.orientation, "");
    EXPECT_FALSE(second.hasBackColor || second.hasFrameColor || second.hasFontColor);
    EXPECT_EQ(second.block.frameWidth, 0);
    EXPECT_EQ(second.block.subPixmaps, 0);
    EXPECT_EQ(second.block.offset[0], 0);

    // No pointer of a finished call is left in the block the next message reads.
    make("Badge", {{"bitmap", "knob"}, {"back-color", "amber"}, {"control-tag", "Gain"}});
    // The timer ping sends message 2 through the same block. The copy shows "(null)" for the text
    // and colour pointers of the earlier message 3, while plain fields such as Gain's index 0
    // remain.
    proc->receiveText("VSTGUITimerPing");
    ASSERT_FALSE(plugIn->gui.empty());
    const GuiMessage& tick = plugIn->gui.back();
    ASSERT_EQ(tick.block.message, 2u);
    EXPECT_EQ(tick.viewName, "(null)");
    EXPECT_EQ(tick.bitmapFile, "(null)");
    EXPECT_EQ(tick.orientation, "(null)");
    EXPECT_FALSE(tick.hasBackColor);
    EXPECT_EQ(tick.block.listener, nullptr);
    EXPECT_EQ(tick.block.controlTag, 0); // plain values stay
}

TEST_F(CustomViews, BitmapNamesStayInsideTheResources)
{
    // Each name holds a slash, "..", or a control character. None of them loads a bitmap, yet both
    // views are still made.
    for (const char* name : {"../editor/kick", "/tmp/kick", "sub/kick", "..", "kick\n"}) {
        SCOPED_TRACE(name);
        const SharedPointer<CView> view = make("SorbelKickButton", {{"bitmap", name}});
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getBackground(), nullptr);
        const SharedPointer<CView> meter =
            make("MeterView", {{"origin", "0, 0"}, {"size", "1, 1"}, {"bitmap", name},
                               {"off-bitmap", name}, {"num-led", "2"}});
        ASSERT_NE(meter, nullptr); // made, and draws nothing without its bitmap
        EXPECT_EQ(dynamic_cast<CVuMeterSb*>(meter.get())->getOnBitmap(), nullptr);
    }
    // A plain name of a file that does not exist still gives a bitmap object, empty.
    const SharedPointer<CView> missing = make("SorbelKickButton", {{"bitmap", "nothing"}});
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(missing->getBackground(), nullptr);
    EXPECT_FALSE(missing->getBackground()->isLoaded());
}

} // namespace
