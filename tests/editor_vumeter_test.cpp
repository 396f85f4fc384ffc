// The meters: the detector's coefficients, modes and folded decibel scale; the LED bar's cut at
// whole LEDs, the two-LED lamp, the needle's filmstrip frames, the ballistics stepped once per
// editor tick and redrawn only when the picture moves, and geometry that names no frame.
#include "SorbelMeterDetector.h"
#include "VuMeterSb.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {


// Each row builds a fresh detector and checks both smoothing coefficients. The rows vary the tick
// rate, the attack and release times, and the analog or non-analog time constant.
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
        // The row tolerance of 1e-5 would accept an attack coefficient of exactly zero against
        // 1.0e-10. So that one row is checked to 1e-11.
        EXPECT_NEAR(d.attackCoef, row.attack, row.attack == 1.0e-10 ? 1e-11 : row.tolerance);
        EXPECT_NEAR(d.releaseCoef, row.release, row.tolerance);
    }
    // Switching the time constant recomputes both from the stored times.
    CSorbelMeterDetector d;
    d.init(20.f, 10.f, 500.f, true, 0, false);
    // Only the mode flag changes here. The release coefficient still matches the non-analog row
    // for 10 ms and 500 ms, which shows the times kept from init were reused.
    d.setTCModeAnalog(false);
    EXPECT_NEAR(d.releaseCoef, 0.63096, 1e-5);
}

TEST(EditorMeterDetector, ModesClampAndTheFoldedDecibelScale)
{
    // A default-constructed detector has both coefficients at 0, so each detect returns the input
    // at once with no smoothing.
    CSorbelMeterDetector rms; // coefficients 0
    rms.detectMode = 2;
    // In RMS mode the envelope keeps the square and the output is its root: 0.5 stores 0.25 and
    // returns 0.5.
    EXPECT_FLOAT_EQ(rms.detect(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(rms.envelope, 0.25f);
    rms.logOutput = true;
    // The expected values fit a straight 60 dB scale: 0 dB maps to 1 and -60 dB (0.001) maps to 0.
    // So -6.0206 dB gives 1 - 6.0206/60 = 0.89966.
    EXPECT_NEAR(rms.detect(0.5f), 0.89966, 1e-5); // -6.0206 dB

    CSorbelMeterDetector scale;
    scale.logOutput = true;
    EXPECT_FLOAT_EQ(scale.detect(1.f), 1.f);
    EXPECT_FLOAT_EQ(scale.detect(0.001f), 0.f);
    // Levels below -60 dB, and silence, give 0 rather than a negative value.
    EXPECT_FLOAT_EQ(scale.detect(0.0001f), 0.f);
    EXPECT_FLOAT_EQ(scale.detect(0.f), 0.f);

    CSorbelMeterDetector peak;
    // Peak mode limits the input to 1, and the envelope holds the limited value.
    EXPECT_FLOAT_EQ(peak.detect(2.f), 1.f);
    EXPECT_FLOAT_EQ(peak.envelope, 1.f);
    // A NaN input leaves the output at the previous 1 rather than producing NaN.
    EXPECT_FLOAT_EQ(peak.detect(std::numeric_limits<float>::quiet_NaN()), 1.f);
    // prepareForPlay puts the envelope back at rest.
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
    bool operator==(const Drawn& o) const
    {
        // Bitmaps are compared by pointer, so two bitmaps of the same size still count as
        // different.
        return rect == o.rect && offset == o.offset && bitmap == o.bitmap;
    }
};

std::vector<Drawn> drawBitmaps(CView& view)
{
    // The recording context keeps every draw operation the view issues. Only the bitmap operations
    // are kept for comparison.
    CRecordingDrawContext context(CRect(0, 0, 200, 200));
    view.draw(&context);
    std::vector<Drawn> out;
    for (const auto& op : context.getOps())
        if (op.kind == "bitmap")
            out.push_back({op.rect, op.offset, op.bitmap});
    return out;
}

// The k-th bitmap a view draws; nothing, and a failure, when it draws fewer.
Drawn drawnBitmap(CView& view, size_t k)
{
    const std::vector<Drawn> drawn = drawBitmaps(view);
    if (drawn.size() <= k) {
        ADD_FAILURE() << "drew " << drawn.size() << " bitmaps, not bitmap " << k;
        // Returns an empty Drawn so the caller's checks fail instead of reading past the vector.
        return {};
    }
    return drawn[k];
}

class EditorMeter : public ::testing::Test
{
protected:
    // A meter whose detector passes its input (coefficients 0, peak), showing `level` after one
    // tick from rest.
    static void showLevel(CVuMeterSb& meter, float level)
    {
        meter.setValue(level);
        // An old value of 0 makes the single onIdle step start from rest.
        meter.setOldValue(0.f);
        meter.onIdle();
    }
    SharedPointer<CBitmap> on = VSTGUI::owned(new CBitmap(100, 100));
    SharedPointer<CBitmap> off = VSTGUI::owned(new CBitmap(100, 100));
    // Eighty frames of 65 x 65 pixels stacked vertically, the needle's filmstrip.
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
        // With 10 LEDs, 0.44 is cut to 4 whole LEDs, which is 40 of the 100 pixels. Vertical bars
        // light from the bottom (60..100) unless inverted. Horizontal bars light from the left
        // unless inverted. The off bitmap fills the rest with matching source offsets.
        showLevel(*meter, 0.44f);
        const std::vector<Drawn> drawn = drawBitmaps(*meter);
        // The off part is drawn first and the on part second.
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
    // With two LEDs the bar acts as a lamp. Below half it is off, and from 0.5 it is fully on.
    auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 100, 100), on, off, 2, false, false, 2));
    meter->setValue(0.49f);
    // A zero-height on rectangle: nothing of the on bitmap shows.
    EXPECT_EQ(drawnBitmap(*meter, 1).rect, CRect(0, 100, 100, 100)); // fully off
    meter->setValue(0.5f);
    EXPECT_EQ(drawnBitmap(*meter, 1).rect, CRect(0, 0, 100, 100)); // fully on, at once
    meter->onIdle();
    // onIdle does not step a lamp's ballistics, so the old value stays at the 1 shown.
    EXPECT_EQ(meter->getOldValue(), 1.f); // left alone
}

TEST_F(EditorMeter, FallOffAndDetectorStepOncePerTickWhateverTheRedraws)
{
    // 100 LEDs on 100 pixels make each LED one pixel. Each 0.1 step of the fall-off then moves the
    // on rectangle's top by 10 pixels.
    auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 100, 100), on, off, 100, false, false, 2));
    meter->setValue(1.f);
    meter->onIdle();
    EXPECT_FLOAT_EQ(meter->getShownLevel(), 1.f);
    meter->setValue(0.f);
    // Value 0 after 1: the fall-off lowers the level by 0.1 per tick.
    const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
    for (float level : expected) {
        meter->onIdle();
        // Drawing (as often as the platform asks) shows the level and moves nothing.
        for (int redraw = 0; redraw < 3; ++redraw)
            EXPECT_NEAR(drawnBitmap(*meter, 1).rect.top, std::round((1.f - level) * 100), 1e-9);
        // Repeated draws between ticks did not change the shown level.
        EXPECT_NEAR(meter->getShownLevel(), level, 1e-6);
    }

    // With the release of the factory's set-up the fall is smoothed further.
    meter->initDetector(20.f, 10.f, 500.f, true, 0, false);
    meter->setValue(1.f);
    meter->onIdle();
    // 1 - 0.0066578 uses the analog attack coefficient from the first coefficient row.
    EXPECT_NEAR(meter->getShownLevel(), 1.f - 0.0066578f, 1e-5);
}

uint64_t lookOf(const CView& view)
{
    // The look fingerprint lets the test see an appearance change even when the view invalidates
    // nothing.
    CLookHash hash;
    view.hashLook(hash);
    return hash.get();
}

// The factory's ballistics (20 Hz ticks, attack 10 ms, release 500 ms, RMS, analog time
// constant), value 1 then 0: the shown level follows the fall-off and the detector run alone
// down to 0, which takes 875 ticks; a tick redraws (invalidates, or changes the fingerprint)
// exactly when the picture changes, so the tail below a pixel or a frame draws nothing.
TEST(EditorMeterTicks, RedrawOnlyWhenThePictureChanges)
{
    struct Row {
        const char* name;
        bool analog, inverted;
        int leds;
        CCoord width, height, stripHeight;
        double frameHeight, zeroFrame;
    };
    const Row rows[] = {
        {"the factory's LED bar", false, false, 10, 12, 100, 100, 0, 0},
        {"LEDs finer than pixels", false, true, 300, 12, 100, 100, 0, 0},
        {"needle", true, false, 31, 40, 40, 40 * 31, 40, 20},
        {"inverted needle", true, true, 31, 40, 40, 40 * 31, 40, 30},
    };
    // The value is 1 for the first five ticks and 0 afterwards.
    const int raised = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bitmap = VSTGUI::owned(new CBitmap(row.width, row.stripHeight));
        auto off = VSTGUI::owned(new CBitmap(row.width, row.stripHeight));
        auto frame = VSTGUI::owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
        // Created raw because addView hands the view to the frame, which then owns it.
        auto* meter = new CVuMeterSb(CRect(10, 10, 10 + row.width, 10 + row.height), bitmap,
                                     row.analog ? nullptr : off.get(), row.leds, row.inverted,
                                     row.analog, kVertical);
        frame->addView(meter);
        if (row.analog) {
            // A one-frame height, a frame count and a zero-dB frame that match the strip built
            // above.
            meter->setHtOneImage(row.frameHeight);
            meter->setImageCount(row.leds);
            meter->setZero_dB_Frame(row.zeroFrame);
        }
        meter->initDetector(20.f, 10.f, 500.f, true, kDetectRMS, false);
        CSorbelMeterDetector alone;
        // A second detector with the same settings gives, tick by tick, the level the meter must
        // show.
        alone.init(20.f, 10.f, 500.f, true, kDetectRMS, false);
        float fallOff = 0.f;

        std::vector<Drawn> picture = drawBitmaps(*meter);
        int pictureChanges = 0;
        int lastPictureChange = 0;
        int levelMoves = 0;
        std::vector<int> wrongInvalidations;
        std::vector<int> wrongLooks;
        for (int tick = 1; tick <= 1000; ++tick) {
            const float value = tick <= raised ? 1.f : 0.f;
            meter->setValue(value);
            // Mirrors the meter's fall-off: it drops 0.1 per tick but never below the current
            // value.
            fallOff = std::max(fallOff - 0.1f, value);
            const float level = alone.detect(fallOff);
            const float before = meter->getShownLevel();
            // Clears the invalid area left by earlier ticks, so the check below sees only this
            // tick's invalidation.
            frame->takeInvalidRect();
            // The fingerprint taken before the tick, to compare with the one after.
            const uint64_t look = lookOf(*meter);

            meter->onIdle();
            // Bit-exact equality: the meter must produce the same float as the standalone
            // detector.
            ASSERT_EQ(meter->getShownLevel(), level) << "tick " << tick;
            const std::vector<Drawn> now = drawBitmaps(*meter);
            const bool changed = now != picture;
            // An empty invalid rect must go with an unchanged picture, and a non-empty one with a
            // changed picture. A match between isEmpty and changed is therefore a wrong tick.
            if (frame->getInvalidRect().isEmpty() == changed)
                wrongInvalidations.push_back(tick);
            // Likewise, the fingerprint must change exactly when the drawn bitmaps change.
            if ((lookOf(*meter) != look) != changed)
                wrongLooks.push_back(tick);
            picture = now;
            if (changed) {
                ++pictureChanges;
                lastPictureChange = tick;
            }
            // Counts only the falling ticks on which the shown level actually moved.
            if (tick > raised && level != before)
                ++levelMoves;
        }
        EXPECT_EQ(levelMoves, 875);
        EXPECT_EQ(meter->getShownLevel(), 0.f);
        // More than one change, so the exact-redraw checks were not passed vacuously.
        EXPECT_GT(pictureChanges, 1);
        // The picture settles long before the level reaches 0. Ticks whose movement is smaller
        // than a pixel or a frame draw nothing.
        EXPECT_LT(lastPictureChange, raised + 200);
        EXPECT_EQ(wrongInvalidations.size(), 0u)
            << "first at tick " << wrongInvalidations.front() << ", last at tick "
            << wrongInvalidations.back();
        EXPECT_EQ(wrongLooks.size(), 0u) << "first at tick " << wrongLooks.front()
                                         << ", last at tick " << wrongLooks.back();
    }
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
            // The source offset selects the frame: for example, level 0.5 uses 65 x 39 = 2535.
            EXPECT_EQ(drawn[0].offset, CPoint(0, 65 * (inverted ? row.invertedFrame : row.frame)));
        }
    }
    // The factory's geometry from a name such as InvertedAnalogMeterView_H40_Z20.
    auto meter = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 40, 40), strip, nullptr, 31, true, true, 2));
    meter->setHtOneImage(40);
    meter->setImageCount(31);
    meter->setZero_dB_Frame(20);
    showLevel(*meter, 0.f);
    // Inverted with zero-dB frame 20, level 0 shows frame 19, which is offset 40 x 19 = 760.
    EXPECT_EQ(drawnBitmap(*meter, 0).offset, CPoint(0, 40 * 19));
}

TEST_F(EditorMeter, GeometryThatNamesNoFrameDrawsSafely)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double height, count, zero;
        double offset;
    };
    // Each zero, negative, NaN or infinite geometry falls back to the first frame, at offset 0.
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
        // The single LED is lit at 0.6, so the on bitmap covers the whole view.
        EXPECT_EQ(drawnBitmap(*meter, 1).rect, CRect(0, 0, 100, 100));
    }
    // Without an on bitmap nothing is drawn.
    auto bare = VSTGUI::owned(new CVuMeterSb(CRect(0, 0, 10, 10), nullptr, off, 10, false, false, 2));
    // Even with an off bitmap present, a bar without an on bitmap issues no bitmap draws.
    EXPECT_TRUE(drawBitmaps(*bare).empty());
}

} // namespace
