// The LCD controller: the views it binds, the texts it shows, how it follows the selector, and
// the group edits that the knob's gestures make of the shown parameter.
#include "KnobSb.h"
#include "LCDController.h"

#include "vstgui/vstgui.h"

#include "pluginterfaces/base/ustring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::CKnobSb;
using Steinberg::Vst::Vodu2VST3::LCDController;

namespace {

// What the host and the parent controller hear, in order.
using Log = std::vector<std::string>;

// Parameter 102 is the one exception: a RangeParameter of 0..4 in 4 steps. The other seven are
// continuous.
constexpr ParamID kFirst = 100;   // the panel's parameters: ids 100 .. 107, titles P0 .. P7
// The panel holds only 8 parameters. The plains 8, 9 and -1 therefore fall outside it.
constexpr ParamID kSelector = 50; // plain -1 .. 9

// The host, with group edits.
class Handler : public IComponentHandler, public IComponentHandler2 {
public:
    Handler(Log& log) : log(log) {}
    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        log.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    // The held value shows whether the controller had already stored the edit. For example,
    // "perform 103 60 held 50" means the host heard 0.6 while the controller still held 0.5.
    tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
    {
        // With what the controller holds when the host hears of the edit, in hundredths.
        log.push_back("perform " + std::to_string(id) + " " + std::to_string(std::lround(v * 100)) +
                      " held " + std::to_string(std::lround(controller->getParamNormalized(id) * 100)));
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        log.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    tresult PLUGIN_API setDirty(TBool) override { return kResultOk; }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultOk; }
    tresult PLUGIN_API startGroupEdit() override
    {
        log.push_back("startGroup");
        return kResultOk;
    }
    tresult PLUGIN_API finishGroupEdit() override
    {
        log.push_back("finishGroup");
        return kResultOk;
    }
    // IComponentHandler2 is exposed so that startGroupEdit and finishGroupEdit can be found.
    // FUnknown resolves to the IComponentHandler pointer.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, IComponentHandler2::iid, IComponentHandler2)
        QUERY_INTERFACE(iid, obj, IComponentHandler::iid, IComponentHandler)
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IComponentHandler)
        *obj = nullptr;
        return kNoInterface;
    }
    // The handler is a member of the fixture, not a counted object, so these counts stay fixed at
    // 1.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Log& log;
    EditController* controller = nullptr;
};

// The controller above the panel: logs what the panel passes on.
struct Parent : IController {
    Parent(Log& log) : log(log) {}
    void valueChanged(CControl* c) override { said("value", c); }
    void controlBeginEdit(CControl* c) override { said("begin", c); }
    void controlEndEdit(CControl* c) override { said("end", c); }
    void said(const char* what, CControl* c)
    {
        log.push_back(std::string("parent ") + what + " " + std::to_string(c->getTag()));
    }
    Log& log;
};

// The frame's editor: linear knobs.
struct LinearKnobs : VSTGUIEditorInterface {
    // Linear mode makes a vertical drag change the value in proportion to the pixels moved.
    int32_t getKnobMode() const override { return VSTGUI::kLinearMode; }
};

class Controller : public EditController {
public:
    Controller()
    {
        for (int i = 0; i < 8; ++i) {
            const std::string title = "P" + std::to_string(i);
            String128 t;
            UString(t, 128).fromAscii(title.c_str());
            // Parameter 2 has range 0..4, a default of 1 and a step count of 4. The others default
            // to 0.125 * i, from 0 up to 0.875.
            Parameter* p = i == 2 ? new RangeParameter(t, kFirst + i, nullptr, 0., 4., 1., 4)
                                  : new Parameter(t, kFirst + i, nullptr, 0.125 * i);
            parameters.addParameter(p);
            // The same parameter goes into both containers. This extra reference is the one the
            // panel holds.
            p->addRef();
            panel.addParameter(p);
        }
        // The selector is only in the controller's own parameters, not in the panel. It starts at
        // plain 0.
        selector = new RangeParameter(STR16("Page"), kSelector, nullptr, -1., 9., 0.);
        parameters.addParameter(selector);
    }
    // Moves the selector to a plain value.
    void select(double plain) { selector->setNormalized(selector->toNormalized(plain)); }
    // Panel index i is id kFirst + i, so parameter(3) is id 103.
    Parameter* parameter(int index) const { return panel.getParameterByIndex(index); }

    ParameterContainer panel;
    Parameter* selector;
};

// A panel as a description would build it: the knob, the value edit, the two labels and a label
// of its own, inside a frame; the controller binds them as VSTGUI verifies them.
class Lcd : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = new Controller;
        // The handler reads the controller in performEdit. The pointer is set before the handler
        // is installed, so no edit can arrive without it.
        handler.controller = controller;
        controller->setComponentHandler(&handler);
        frame = VSTGUI::owned(new CFrame(CRect(0, 0, 300, 100), &editor));
    }
    // The LCD controller is released first, then the frame with its views. The handler is detached
    // before the controller goes.
    void TearDown() override
    {
        if (lcd)
            lcd->release();
        frame = nullptr;
        controller->setComponentHandler(nullptr);
        controller->release();
    }
    void build(ParameterContainer* container, Parameter* selector)
    {
        // The LCD controller is built over the parent, the container and the selector. Gestures it
        // does not take for a shown parameter are passed to the parent.
        lcd = new LCDController(&parent, container, selector, nullptr, controller);
        knob = new CKnobSb(CRect(0, 0, 40, 40), &parent, 9, 31, 40, nullptr, CPoint(0, 0), false);
        edit = new CTextEdit(CRect(50, 0, 150, 20), &parent, 9, "0");
        name = new CTextLabel(CRect(50, 20, 150, 40), "LCD Control Name");
        index = new CTextLabel(CRect(50, 40, 150, 60), "1/N");
        other = new CTextLabel(CRect(50, 60, 150, 80), "Page");
        for (CView* v : std::initializer_list<CView*>{knob, edit, name, index, other}) {
            frame->addView(v);
            // Binding happens here. The labels with the texts "LCD Control Name" and "1/N" are
            // taken, while the "Page" label is left alone. The log is cleared afterwards, so tests
            // see only later edits.
            EXPECT_EQ(lcd->verifyView(v, attributes, nullptr), v);
        }
        log.clear();
    }
    void build() { build(&controller->panel, controller->selector); }
    // The knob's centre is (20, 20). One upward move and a release make a single gesture; with
    // linear knobs, 20 pixels is 0.1.
    void turnKnob(CCoord pixelsUp)
    {
        CPoint p(20, 20);
        frame->onMouseDown(p, CButtonState(kLButton));
        CPoint to(20, 20 - pixelsUp);
        frame->onMouseMoved(to, CButtonState(kLButton));
        frame->onMouseUp(to, CButtonState(kLButton));
    }

    Log log;
    Handler handler{log};
    Parent parent{log};
    LinearKnobs editor;
    UIAttributes attributes;
    Controller* controller = nullptr;
    SharedPointer<CFrame> frame;
    LCDController* lcd = nullptr;
    CKnobSb* knob = nullptr;
    CTextEdit* edit = nullptr;
    CTextLabel* name = nullptr;
    CTextLabel* index = nullptr;
    CTextLabel* other = nullptr;
};

} // namespace

TEST_F(Lcd, BindsItsViewsAndShowsTheSelectedParameter)
{
    controller->select(0.);
    controller->parameter(0)->setNormalized(0.25);
    build();
    EXPECT_EQ(lcd->getShownParameter(), controller->parameter(0));
    EXPECT_EQ(knob->getListener(), lcd);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    // The edit takes the shown parameter's id as its tag, replacing the 9 it was built with.
    EXPECT_EQ(edit->getTag(), static_cast<int32_t>(kFirst));
    EXPECT_EQ(edit->getMax(), 1.f);
    EXPECT_FLOAT_EQ(edit->getValue(), 0.25f); // a continuous parameter: the normalized value
    EXPECT_STREQ(name->getText(), "P0");
    // The index text is one-based over the panel's count: index 0 of 8 shows "1/8".
    EXPECT_STREQ(index->getText(), "1/8");
    EXPECT_STREQ(other->getText(), "Page"); // any other text is not bound
    EXPECT_EQ(other->getListener(), nullptr);
}

TEST_F(Lcd, FollowsTheSelector)
{
    // Plain 2.9 is cut to index 2, and -0.5 is cut to index 0, not -1.
    controller->select(0.);
    build();
    struct Step {
        double plain;
        const char* indexText;
        const char* name;
        ParamID id;
    } steps[] = {
        {2.0, "3/8", "P2", kFirst + 2},
        {2.9, "3/8", "P2", kFirst + 2}, // cut toward zero
        {7.0, "8/8", "P7", kFirst + 7},
        {-0.5, "1/8", "P0", kFirst},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.plain);
        controller->select(s.plain);
        lcd->alphaWheelValueChanged();
        EXPECT_STREQ(lcd->getIndexText(), s.indexText);
        EXPECT_STREQ(index->getText(), s.indexText);
        EXPECT_STREQ(name->getText(), s.name);
        EXPECT_EQ(edit->getTag(), static_cast<int32_t>(s.id));
        EXPECT_EQ(lcd->getShownParameter(), controller->getParameterObject(s.id));
    }

    // A parameter of 4 steps: the edit's maximum is 4 and it shows the plain value.
    controller->parameter(2)->setNormalized(0.75);
    // Plain 2 selects P2, the stepped parameter. Its normalized 0.75 is plain 3 of 0..4, which the
    // edit shows against a maximum of 4.
    controller->select(2.);
    lcd->alphaWheelValueChanged();
    EXPECT_EQ(edit->getMax(), 4.f);
    EXPECT_FLOAT_EQ(edit->getValue(), 3.f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);

    // The index already shown: nothing changes, not even a label touched since.
    index->setText("x");
    // Plain 2.5 cuts to index 2, which is already shown, so the labels are not rewritten.
    controller->select(2.5);
    lcd->alphaWheelValueChanged();
    EXPECT_STREQ(index->getText(), "x");
}

TEST_F(Lcd, TheShownParameterIsFollowedWhenTheHostChangesIt)
{
    controller->select(1.);
    build();
    // A change made on the controller's side reaches both the knob and the edit while the
    // parameter is shown.
    controller->setParamNormalized(kFirst + 1, 0.625);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.625f);
    EXPECT_FLOAT_EQ(edit->getValue(), 0.625f);
    // Another parameter of the panel does not move the knob.
    controller->setParamNormalized(kFirst + 3, 0.125);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.625f);
}

TEST_F(Lcd, TurningTheKnobIsAGroupEditOfTheShownParameter)
{
    controller->select(3.);
    controller->parameter(3)->setNormalized(0.5);
    build();
    // 0.5 + 0.1 gives 0.6, sent as one group edit around begin, perform and end.
    turnKnob(20); // linear knobs: 20 pixels are 0.1
    const std::vector<std::string> want = {"startGroup", "begin 103",
                                           "perform 103 60 held 50", "end 103",
                                           "finishGroup"};
    EXPECT_EQ(log, want);
    EXPECT_NEAR(controller->getParamNormalized(kFirst + 3), 0.6, 1e-6);
}

TEST_F(Lcd, AGestureEndsOnTheParameterItBeganOn)
{
    controller->select(3.);
    build();
    CPoint p(20, 20);
    frame->onMouseDown(p, CButtonState(kLButton));
    // Parameter 105 is selected mid-gesture, yet every edit of this gesture stays on 103. With
    // five entries, the log starts with startGroup and ends with finishGroup.
    controller->select(5.); // the selector moves during the drag
    lcd->alphaWheelValueChanged();
    CPoint to(20, 0);
    frame->onMouseMoved(to, CButtonState(kLButton));
    frame->onMouseUp(to, CButtonState(kLButton));
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1], "begin 103");
    EXPECT_EQ(log[2].substr(0, 12), "perform 103 ");
    EXPECT_EQ(log[3], "end 103");

    // Removed in the middle of a gesture: it ends with the knob.
    log.clear();
    // The selector now shows 105, so the new gesture begins on 105. Removing the knob closes it at
    // once.
    frame->onMouseDown(p, CButtonState(kLButton));
    frame->removeView(knob);
    const std::vector<std::string> want = {"startGroup", "begin 105", "end 105", "finishGroup"};
    EXPECT_EQ(log, want);
}

TEST_F(Lcd, ASelectorOutsideTheContainerSelectsNothing)
{
    controller->select(4.);
    build();
    // Plain 8 is past the panel's last index 7, 9 more so, and -1 is before index 0. The panel
    // then shows nothing.
    for (double plain : {8.0, 9.0, -1.0}) {
        SCOPED_TRACE(plain);
        controller->select(plain);
        lcd->alphaWheelValueChanged();
        EXPECT_EQ(lcd->getShownParameter(), nullptr);
        EXPECT_EQ(edit->getTag(), static_cast<int32_t>(kFirst + 4)); // keeps its tag
    }
    // The knob's gestures go to the parent.
    turnKnob(20);
    // With nothing shown, the knob's edits keep tag 9 and go to the parent, not to the host.
    const std::vector<std::string> want = {"parent begin 9", "parent value 9", "parent end 9"};
    EXPECT_EQ(log, want);
    // Changes of the parameter shown before no longer reach the panel.
    const float before = knob->getValue();
    controller->setParamNormalized(kFirst + 4, 0.875);
    EXPECT_EQ(knob->getValue(), before);
}

TEST_F(Lcd, WithoutAContainerOrASelectorItShowsNothing)
{
    struct Case {
        const char* name;
        bool container;
        bool selector;
        const char* indexText;
    } cases[] = {{"no container", false, true, "1/0"}, {"no selector", true, false, "1/8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no container the count is 0, so the index reads "1/0". With no selector, the index
        // stays at 0 of 8 and nothing is shown.
        build(c.container ? &controller->panel : nullptr, c.selector ? controller->selector : nullptr);
        EXPECT_EQ(lcd->getShownParameter(), nullptr);
        EXPECT_STREQ(lcd->getIndexText(), c.indexText);
        EXPECT_STREQ(name->getText(), "LCD Control Name");
        EXPECT_EQ(edit->getTag(), 9);
        controller->select(2.);
        lcd->alphaWheelValueChanged();
        EXPECT_EQ(lcd->getShownParameter(), nullptr);
        turnKnob(20);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "parent begin 9");
        EXPECT_EQ(log.back(), "parent end 9");
        // Releasing the LCD controller and emptying the frame lets the next case bind a fresh
        // panel into the same views.
        lcd->release();
        lcd = nullptr;
        frame->removeAll();
    }
}

TEST_F(Lcd, AnEndWithoutABeginIsDroppedAndAnOpenGestureEndsWithThePanel)
{
    controller->select(1.);
    build();
    // No gesture is open, so this end reaches neither the host nor the parent.
    lcd->controlEndEdit(knob);
    EXPECT_TRUE(log.empty());
    lcd->controlBeginEdit(knob);
    // The begin left open is closed on release, inside its own group edit.
    lcd->release();
    lcd = nullptr;
    const std::vector<std::string> want = {"startGroup", "begin 101", "end 101", "finishGroup"};
    EXPECT_EQ(log, want);
    // The knob still names the released LCD controller as its listener. Clearing it keeps the knob
    // from calling it again.
    knob->setListener(nullptr);
}

TEST(LcdController, TypeAndTexts)
{
    auto container = std::make_unique<ParameterContainer>();
    auto* lcd = new LCDController(nullptr, container.get(), nullptr, nullptr, nullptr);
    EXPECT_STREQ(lcd->isA(), "LCDController");
    EXPECT_STREQ(LCDController::getFClassID(), "LCDController");
    EXPECT_TRUE(lcd->isA("LCDController"));
    EXPECT_FALSE(lcd->isA("FObject"));
    // With base classes included, FObject is found through inheritance; without them, only the
    // class's own id counts.
    EXPECT_TRUE(lcd->isTypeOf("FObject", true));
    EXPECT_FALSE(lcd->isTypeOf("FObject", false));
    EXPECT_STREQ(lcd->getIndexText(), "1/0");
    lcd->release();

    // Both helpers return buffers that the caller frees with delete[]. The smallest 32-bit value
    // keeps its sign and all ten digits.
    std::unique_ptr<char[]> n(Vodu2VST3::intToString(-2147483648L));
    EXPECT_STREQ(n.get(), "-2147483648");
    std::unique_ptr<char[]> s(Vodu2VST3::addStrings("3/", "8"));
    EXPECT_STREQ(s.get(), "3/8");
    // A null first string is joined as if it were empty.
    std::unique_ptr<char[]> e(Vodu2VST3::addStrings(nullptr, ""));
    EXPECT_STREQ(e.get(), "");
}
