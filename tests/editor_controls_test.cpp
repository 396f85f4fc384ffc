// The editor's own controls: the meter detector and the meters' frames, LED counts and
// ballistics, the kick button's send modes, the units label and edit, the XY pad and joystick.
#include "KickButtonSb.h"
#include "SorbelMeterDetector.h"
#include "TextLabelEditSb.h"
#include "VuMeterSb.h"
#include "XYPadSb.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

// What a listener hears from a control, one line a call.
struct Recorder : IControlListener {
    void valueChanged(CControl* c) override { calls.push_back("value " + text(c->getValue())); }
    void controlBeginEdit(CControl*) override { calls.push_back("begin"); }
    void controlEndEdit(CControl*) override { calls.push_back("end"); }
    static std::string text(float v)
    {
        char b[32];
        std::snprintf(b, sizeof(b), "%.4f", v);
        return b;
    }
    std::vector<std::string> calls;
};

// ---------------------------------------------------------------------------------------------
// Meter detector
// ---------------------------------------------------------------------------------------------

TEST(EditorMeterDetector, Coefficients)
{
    struct Row {
        float rate, attackMs, releaseMs;
        bool analog;
        double attack, release, tolerance;
    };
    const Row rows[] = {
        {20.f, 10.f, 500.f, true, 0.0066578, 0.90462, 1e-5},  // the factory's call
        {20.f, 10.f, 500.f, false, 1.0e-10, 0.63096, 1e-5},
        {44100.f, 10.f, 500.f, true, 0.99773, 0.99995, 1e-5},
        {20.f, 0.f, 0.f, true, 0.0, 0.0, 0.0}, // a time of 0: the output follows the input
    };
    for (const Row& row : rows) {
        CSorbelMeterDetector d;
        d.init(row.rate, row.attackMs, row.releaseMs, row.analog, 0, false);
        EXPECT_NEAR(d.attackCoef, row.attack, row.attack == 1.0e-10 ? 1e-11 : row.tolerance);
        EXPECT_NEAR(d.releaseCoef, row.release, row.tolerance);
    }
    // Switching the time constant recomputes both from the stored times.
    CSorbelMeterDetector d;
    d.init(20.f, 10.f, 500.f, true, 0, false);
    d.setTCModeAnalog(false);
    EXPECT_NEAR(d.releaseCoef, 0.63096, 1e-5);
}

TEST(EditorMeterDetector, ModesClampAndTheFoldedDecibelScale)
{
    CSorbelMeterDetector rms; // coefficients 0
    rms.detectMode = 2;
    EXPECT_FLOAT_EQ(rms.detect(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(rms.envelope, 0.25f);
    rms.logOutput = true;
    EXPECT_NEAR(rms.detect(0.5f), 0.89966, 1e-5); // -6.0206 dB

    CSorbelMeterDetector scale;
    scale.logOutput = true;
    EXPECT_FLOAT_EQ(scale.detect(1.f), 1.f);
    EXPECT_FLOAT_EQ(scale.detect(0.001f), 0.f);
    EXPECT_FLOAT_EQ(scale.detect(0.0001f), 0.f);
    EXPECT_FLOAT_EQ(scale.detect(0.f), 0.f);

    CSorbelMeterDetector peak;
    EXPECT_FLOAT_EQ(peak.detect(2.f), 1.f);
    EXPECT_FLOAT_EQ(peak.envelope, 1.f);
    EXPECT_FLOAT_EQ(peak.detect(std::numeric_limits<float>::quiet_NaN()), 1.f);
    peak.prepareForPlay();
    EXPECT_EQ(peak.envelope, 0.f);
}

// ---------------------------------------------------------------------------------------------
// Meters
// ---------------------------------------------------------------------------------------------

struct Drawn {
    CRect rect;
    CPoint offset;
    CBitmap* bitmap;
};

std::vector<Drawn> drawBitmaps(CView& view)
{
    CRecordingDrawContext context(CRect(0, 0, 200, 200));
    view.draw(&context);
    std::vector<Drawn> out;
    for (const auto& op : context.getOps())
        if (op.kind == "bitmap")
            out.push_back({op.rect, op.offset, op.bitmap});
    return out;
}

class EditorMeter : public ::testing::Test
{
protected:
    // A meter whose detector passes its input (coefficients 0, peak), showing `level` after one
    // tick from rest.
    static void showLevel(CVuMeterSb& meter, float level)
    {
        meter.setValue(level);
        meter.setOldValue(0.f);
        meter.onIdle();
    }
    SharedPointer<CBitmap> on = VSTGUI::owned(new CBitmap(100, 100));
    SharedPointer<CBitmap> off = VSTGUI::owned(new CBitmap(100, 100));
    SharedPointer<CBitmap> strip = VSTGUI::owned(new CBitmap(65, 65 * 80));
};

TEST_F(EditorMeter, LedBarCutsOnAndOffBitmapsAtWholeLeds)
{
    struct Row {
        int style;
        bool inverted;
        CRect offRect, onRect;
        CPoint offOffset, onOffset;
    };
    // 10 LEDs on a 100 x 100 view and bitmaps, level 0.44.
    const Row rows[] = {
        {kVertical, false, {0, 0, 100, 60}, {0, 60, 100, 100}, {0, 0}, {0, 60}},
        {kVertical, true, {0, 40, 100, 100}, {0, 0, 100, 40}, {0, 40}, {0, 0}},
        {kHorizontal, false, {40, 0, 100, 100}, {0, 0, 40, 100}, {40, 0}, {0, 0}},
        {kHorizontal, true, {0, 0, 60, 100}, {60, 0, 100, 100}, {0, 0}, {60, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.style) + (row.inverted ? " inverted" : ""));
        auto meter = VSTGUI::owned(
            new CVuMeterSb(CRect(0, 0, 100, 100), on, off, 10, row.inverted, false, row.style));
        showLevel(*meter, 0.44f);
        const std::vector<Drawn> drawn = drawBitmaps(*meter);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0].bitmap, off.get());
        EXPECT_EQ(drawn[0].rect, row.offRect);
        EXPECT_EQ(drawn[0].offset, row.offOffset);
        EXPECT_EQ(drawn[1].bitmap, on.get());
        EXPECT_EQ(drawn[1].rect, row.onRect);
        EXPECT_EQ(drawn[1].offset, row.onOffset);
    }
}

TEST_F(EditorMeter, TwoLedsAreALampWithoutBallistics)
{
    auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 100, 100), on, off, 2, false, false, 2));
    meter->setValue(0.49f);
    EXPECT_EQ(drawBitmaps(*meter)[1].rect, CRect(0, 100, 100, 100)); // fully off
    meter->setValue(0.5f);
    EXPECT_EQ(drawBitmaps(*meter)[1].rect, CRect(0, 0, 100, 100)); // fully on, at once
    meter->onIdle();
    EXPECT_EQ(meter->getOldValue(), 1.f); // left alone
}

TEST_F(EditorMeter, FallOffAndDetectorStepOncePerTickWhateverTheRedraws)
{
    auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 100, 100), on, off, 100, false, false, 2));
    meter->setValue(1.f);
    meter->onIdle();
    EXPECT_FLOAT_EQ(meter->getShownLevel(), 1.f);
    meter->setValue(0.f);
    const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
    for (float level : expected) {
        meter->onIdle();
        // Drawing (as often as the platform asks) shows the level and moves nothing.
        for (int redraw = 0; redraw < 3; ++redraw) {
            const std::vector<Drawn> drawn = drawBitmaps(*meter);
            EXPECT_NEAR(drawn[1].rect.top, std::round((1.f - level) * 100), 1e-9);
        }
        EXPECT_NEAR(meter->getShownLevel(), level, 1e-6);
    }

    // With the release of the factory's set-up the fall is smoothed further.
    meter->initDetector(20.f, 10.f, 500.f, true, 0, false);
    meter->setValue(1.f);
    meter->onIdle();
    EXPECT_NEAR(meter->getShownLevel(), 1.f - 0.0066578f, 1e-5);
}

TEST_F(EditorMeter, NeedleFramesForLevels)
{
    struct Row {
        float level;
        int frame;
        int invertedFrame;
    };
    // The default geometry: 80 frames of 65 pixels, zero-dB frame 52.
    const Row rows[] = {{0.f, 0, 51}, {0.25f, 19, 38}, {0.5f, 39, 25}, {1.f, 79, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        for (bool inverted : {false, true}) {
            auto meter = VSTGUI::owned(
                new CVuMeterSb(CRect(0, 0, 65, 65), strip, nullptr, 80, inverted, true, 2));
            showLevel(*meter, row.level);
            const std::vector<Drawn> drawn = drawBitmaps(*meter);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].rect, CRect(0, 0, 65, 65));
            EXPECT_EQ(drawn[0].offset, CPoint(0, 65 * (inverted ? row.invertedFrame : row.frame)));
        }
    }
    // The factory's geometry from a name such as InvertedAnalogMeterView_H40_Z20.
    auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 40, 40), strip, nullptr, 31, true, true, 2));
    meter->setHtOneImage(40);
    meter->setImageCount(31);
    meter->setZero_dB_Frame(20);
    showLevel(*meter, 0.f);
    EXPECT_EQ(drawBitmaps(*meter)[0].offset, CPoint(0, 40 * 19));
}

TEST_F(EditorMeter, GeometryThatNamesNoFrameDrawsSafely)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double height, count, zero;
        double offset;
    };
    const Row rows[] = {
        {0.5, 80, 52, 0}, {0, 80, 52, 0},   {-65, 80, 52, 0}, {65, nan, 52, 0},
        {65, 80, inf, 0}, {65, 0, 52, 0},   {65, -5, 52, 0},  {nan, 80, 52, 0},
        {65, 1e300, 52, 65 * 80}, // a frame past the strip: held at its end
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.height) + " " + std::to_string(row.count));
        auto meter =
            VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 65, 65), strip, nullptr, 80, false, true, 2));
        meter->setHtOneImage(row.height);
        meter->setImageCount(row.count);
        meter->setZero_dB_Frame(row.zero);
        showLevel(*meter, 1.f);
        const std::vector<Drawn> drawn = drawBitmaps(*meter);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].offset, CPoint(0, row.offset));
    }
    // LED counts below one show as one LED.
    for (int leds : {0, -3}) {
        auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 100, 100), on, off, leds, false,
                                                  false, 2));
        showLevel(*meter, 0.6f);
        EXPECT_EQ(drawBitmaps(*meter)[1].rect, CRect(0, 0, 100, 100));
    }
    // Without an on bitmap nothing is drawn.
    auto bare = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 10, 10), nullptr, off, 10, false, false, 2));
    EXPECT_TRUE(drawBitmaps(*bare).empty());
}

// ---------------------------------------------------------------------------------------------
// Kick button
// ---------------------------------------------------------------------------------------------

TEST(EditorKickButton, SendModes)
{
    struct Row {
        uint32_t mode;
        bool releaseInside;
        std::vector<std::string> heard;
    };
    const Row rows[] = {
        {0, true, {"begin", "value 1.0000", "value 0.0000", "end"}},
        {0, false, {"begin", "value 1.0000", "value 0.0000", "end"}}, // released outside
        {1, true, {"begin", "value 0.0000", "end"}},
        {2, true, {"begin", "value 1.0000", "end"}},
        {7, true, {"begin", "end"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Recorder listener;
        auto kick = VSTGUI::owned(new CKickButtonSb(CRect(10, 10, 50, 34), &listener, 2, nullptr));
        kick->setMouseMode(row.mode);
        CPoint p(20, 20);
        EXPECT_EQ(kick->onMouseDown(p, CButtonState(kLButton)), kMouseEventHandled);
        EXPECT_EQ(kick->getValue(), 1.f); // drawn pressed
        CPoint out(200, 200);
        kick->onMouseMoved(out, CButtonState(kLButton));
        EXPECT_EQ(kick->getValue(), 0.f); // drawn released outside
        CPoint release = row.releaseInside ? p : out;
        if (row.releaseInside)
            kick->onMouseMoved(p, CButtonState(kLButton));
        EXPECT_EQ(kick->onMouseUp(release, CButtonState(kLButton)), kMouseEventHandled);
        EXPECT_EQ(listener.calls, row.heard);
        EXPECT_EQ(kick->getValue(), 0.f); // drawn released again
        EXPECT_FALSE(kick->isEditing());
    }
}

TEST(EditorKickButton, OnlyTheLeftButtonPressesAndAReleaseNeedsAPress)
{
    Recorder listener;
    auto kick = VSTGUI::owned(new CKickButtonSb(CRect(0, 0, 40, 24), &listener, 2, nullptr));
    CPoint p(5, 5);
    EXPECT_EQ(kick->onMouseDown(p, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_EQ(kick->onMouseUp(p, CButtonState(kLButton)), kMouseEventHandled);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(kick->getValue(), 0.f);
}

// ---------------------------------------------------------------------------------------------
// Units label and edit
// ---------------------------------------------------------------------------------------------

TEST(EditorUnitsViews, TrimString)
{
    struct Row {
        const char* in;
        bool answer;
        const char* out;
    };
    const Row rows[] = {
        {"dB  ", true, "dB"}, {"dB\t\n", true, "dB"}, {"  dB", true, "  dB"},
        {"", false, ""},      {"   ", false, "   "},  {"\t\n ", false, "\t\n "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        char text[16];
        std::strcpy(text, row.in);
        EXPECT_EQ(CTextLabelSb::trimString(text), row.answer);
        EXPECT_STREQ(text, row.out);
        std::strcpy(text, row.in);
        EXPECT_EQ(CTextEditSb::trimString(text), row.answer);
        EXPECT_STREQ(text, row.out);
    }
}

TEST(EditorUnitsViews, UnitsFollowEveryText)
{
    auto label = VSTGUI::owned(new CTextLabelSb(CRect(0, 0, 100, 20), "7"));
    label->setText("12.5");
    EXPECT_STREQ(label->getText(), "12.5"); // no units
    char units[] = "dB  ";
    label->setUnitsString(units);
    EXPECT_STREQ(units, "dB"); // the caller's text, trimmed
    EXPECT_STREQ(label->getText(), "12.5"); // unchanged until the next setText
    label->setText("12.5");
    EXPECT_STREQ(label->getText(), "12.5 dB");
    label->setText("12.5 dB");
    EXPECT_STREQ(label->getText(), "12.5 dB dB");

    char leading[] = "  dB";
    label->setUnitsString(leading);
    label->setText("3");
    EXPECT_STREQ(label->getText(), "3   dB");
    char blanks[] = "   ";
    label->setUnitsString(blanks); // kept as it is
    label->setText("3");
    EXPECT_STREQ(label->getText(), "3    ");

    // A copy shows the same text and appends the same units.
    char hz[] = "Hz";
    auto edit = VSTGUI::owned(new CTextEditSb(CRect(0, 0, 100, 20), nullptr, 4, "440"));
    edit->setUnitsString(hz);
    edit->setText("440");
    auto copy = VSTGUI::owned(dynamic_cast<CTextEditSb*>(edit->newCopy()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getText(), "440 Hz");
    copy->setText("220");
    EXPECT_STREQ(copy->getText(), "220 Hz");
    auto labelCopy = VSTGUI::owned(dynamic_cast<CTextLabelSb*>(label->newCopy()));
    ASSERT_TRUE(labelCopy);
    EXPECT_STREQ(labelCopy->getText(), "3    ");
    EXPECT_EQ(labelCopy->getUnitsString(), "   ");
}

// ---------------------------------------------------------------------------------------------
// XY pad and joystick
// ---------------------------------------------------------------------------------------------

const float kDiamondX[4] = {0.f, 0.5f, 1.f, 0.5f};
const float kDiamondY[4] = {0.5f, 0.f, 0.5f, 1.f};

TEST(EditorXYPad, DiamondInsideTest)
{
    struct Row {
        float x, y;
        int inside;
    };
    const Row rows[] = {{0.5f, 0.5f, 1}, {0.f, 0.5f, 1},  {1.f, 0.5f, 0},    {0.5f, 0.f, 0},
                        {0.5f, 1.f, 0},  {0.f, 0.f, 0},   {1.f, 1.f, 0},     {0.25f, 0.25f, 1},
                        {0.75f, 0.25f, 0}, {0.25f, 0.75f, 1}, {0.75f, 0.75f, 0}, {0.7f, 0.5f, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(CXYPadSb::pointInPolygon(4, kDiamondX, kDiamondY, row.x, row.y), row.inside)
            << row.x << ", " << row.y;
}

class EditorPad : public ::testing::Test
{
protected:
    // A 110 x 110 pad with round-rect radius 10: the inner area runs from 5 to 105.
    SharedPointer<CXYPadSb> make(bool joystick)
    {
        auto pad = VSTGUI::owned(new CXYPadSb(CRect(0, 0, 110, 110)));
        pad->joystickMode = joystick;
        pad->setRoundRectRadius(10);
        pad->setListener(&listener);
        return pad;
    }
    // The point (x, y) of the last value the listener heard.
    void heard(float& x, float& y) const { CXYPad::calculateXY(lastHeard, x, y); }

    struct PadRecorder : IControlListener {
        void valueChanged(CControl* c) override
        {
            calls.push_back("value");
            *last = c->getValue();
        }
        void controlBeginEdit(CControl*) override { calls.push_back("begin"); }
        void controlEndEdit(CControl*) override { calls.push_back("end"); }
        std::vector<std::string> calls;
        float* last = nullptr;
    };
    float lastHeard = -1.f;
    PadRecorder listener = [this] {
        PadRecorder r;
        r.last = &lastHeard;
        return r;
    }();
};

TEST_F(EditorPad, JoystickPressAtTheCentre)
{
    auto pad = make(true);
    CPoint p(55, 55);
    EXPECT_EQ(pad->onMouseDown(p, CButtonState(kLButton)), kMouseEventHandled);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "value"}));
    EXPECT_FLOAT_EQ(lastHeard, CXYPad::calculateValue(0.5f, 0.5f));
    EXPECT_TRUE(pad->isDragActive());
    CPoint up(55, 55);
    pad->onMouseUp(up, CButtonState(kLButton));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "value", "end"}));
    EXPECT_FALSE(pad->isDragActive());
    // A release without a gesture ends nothing.
    pad->onMouseUp(up, CButtonState(kLButton));
    EXPECT_EQ(listener.calls.size(), 3u);
}

TEST_F(EditorPad, FreePadHandsTheListenerYUpward)
{
    auto pad = make(false);
    CPoint corner(5, 5); // the inner area's top left
    pad->onMouseDown(corner, CButtonState(kLButton));
    float x = -1, y = -1;
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 1.f);
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.f, 0.f));
    CPoint beyond(400, 55); // dragging beyond the right edge
    pad->onMouseMoved(beyond, CButtonState(kLButton));
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_NEAR(y, 0.5f, 0.0011f); // the packing keeps y to about 0.001 at x = 1
    // Only the left button alone drags.
    CPoint p(30, 30);
    EXPECT_EQ(pad->onMouseMoved(p, CButtonState(kLButton | kRButton)), kMouseEventNotHandled);
    EXPECT_FALSE(pad->isDragActive());
    CPoint up(30, 30);
    pad->onMouseUp(up, CButtonState(kLButton));
    EXPECT_EQ(pad->onMouseDown(p, CButtonState(kRButton)), kMouseEventNotHandled);
}

TEST_F(EditorPad, JoystickKeepsThePuckInsideTheDiamond)
{
    auto pad = make(true);
    CPoint centre(55, 55);
    pad->onMouseDown(centre, CButtonState(kLButton));
    CPoint inside(30, 55); // x 0.25, y 0.5
    pad->onMouseMoved(inside, CButtonState(kLButton));
    CPoint corner(105, 5); // the view's top right corner: outside
    pad->onMouseMoved(corner, CButtonState(kLButton));
    float x, y;
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f); // still the last point inside
    CXYPad::calculateXY(pad->getValue(), x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    pad->onMouseUp(corner, CButtonState(kLButton));

    // A first press outside puts the puck at (0, 0) of the square; the listener hears (0, 1).
    auto fresh = make(true);
    CPoint outside(100, 100);
    fresh->onMouseDown(outside, CButtonState(kLButton));
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 1.f);
    EXPECT_FLOAT_EQ(fresh->getValue(), CXYPad::calculateValue(0.f, 0.f));
}

TEST_F(EditorPad, ValuesFromOutsideCountYUpward)
{
    auto pad = make(false);
    pad->setValue(CXYPad::calculateValue(0.5f, 0.75f));
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.5f, 0.25f));
    CRecordingDrawContext context(CRect(0, 0, 110, 110));
    pad->draw(&context);
    const auto& puck = context.getOps().back();
    ASSERT_EQ(puck.kind, "ellipse");
    EXPECT_EQ(puck.rect, CRect(50, 25, 60, 35)); // above the centre

    auto joystick = make(true);
    joystick->setValue(CXYPad::calculateValue(0.5f, 0.5f));
    const float centre = joystick->getValue();
    joystick->setValue(CXYPad::calculateValue(0.f, 0.f)); // outside: ignored
    EXPECT_FLOAT_EQ(joystick->getValue(), centre);
    EXPECT_FLOAT_EQ(joystick->lastInsideX, 0.f); // not touched by values from outside

    // After a gesture the flip applies again.
    CPoint p(55, 55);
    pad->onMouseDown(p, CButtonState(kLButton));
    pad->onMouseUp(p, CButtonState(kLButton));
    pad->setValue(CXYPad::calculateValue(0.5f, 0.75f));
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.5f, 0.25f));
}

TEST_F(EditorPad, JoystickDrawsTheDiamondTheCrossAndThePuck)
{
    auto pad = make(true);
    pad->setBackColor(kRedCColor);
    pad->setFrameColor(kBlueCColor);
    pad->setFontColor(kGreenCColor);
    pad->setValue(CXYPad::calculateValue(0.5f, 0.5f));
    CRecordingDrawContext context(CRect(0, 0, 110, 110));
    pad->draw(&context);
    const auto& ops = context.getOps();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, "polygon");
    const PointList diamond = {{0, 55}, {55, 0}, {110, 55}, {55, 110}, {0, 55}};
    EXPECT_EQ(ops[0].points, diamond);
    EXPECT_EQ(ops[0].style, kDrawFilledAndStroked);
    EXPECT_EQ(ops[0].fillColor, kRedCColor);
    EXPECT_EQ(ops[0].frameColor, kBlueCColor);
    EXPECT_EQ(ops[0].lineWidth, 2);
    EXPECT_EQ(ops[1].kind, "line");
    EXPECT_EQ(ops[1].lineWidth, 1);
    EXPECT_EQ(ops[2].kind, "line");
    // The puck is 10 wide; its centre runs from 5 to 105.
    EXPECT_EQ(ops[3].kind, "ellipse");
    EXPECT_EQ(ops[3].rect, CRect(50, 50, 60, 60));
    EXPECT_EQ(ops[3].fillColor, kGreenCColor);
    pad->setValue(CXYPad::calculateValue(0.f, 0.5f));
    context.clearOps();
    pad->draw(&context);
    EXPECT_EQ(context.getOps()[3].rect, CRect(0, 50, 10, 60));

    // A radius that leaves no room maps every point to 0 instead of dividing by zero.
    auto cramped = make(false);
    cramped->setRoundRectRadius(200);
    CPoint p(50, 50);
    cramped->onMouseDown(p, CButtonState(kLButton));
    EXPECT_FLOAT_EQ(cramped->getValue(), 0.f);
}

} // namespace
