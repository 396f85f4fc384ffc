// The sub-controller factory's names and id rule, and the pad controller it makes.
#include "PadControllerSb.h"
#include "XYPadSb.h"
#include "editor_support.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vlk::test;
using namespace VSTGUI;

namespace {

class SubControllers : public EditorFixture
{
protected:
    SubControllers() { spareControls = 8; } // parameters 0 to 15

    std::unique_ptr<IController> make(const char* name, VST3Editor* editor = nullptr)
    {
        return std::unique_ptr<IController>(proc->createSubController(name, nullptr, editor));
    }
    // Which controller a name gives and, for the framework's own, the two parameter ids.
    std::string describe(const char* name)
    {
        std::unique_ptr<IController> c = make(name);
        if (!c)
            return "null";
        if (auto* pad = dynamic_cast<CPadControllerSb*>(c.get()))
            return "pad " + std::to_string(pad->getXParameter()->getInfo().id) + " " +
                   std::to_string(pad->getYParameter()->getInfo().id);
        if (auto* pad = dynamic_cast<PadController*>(c.get())) {
            // The plain pad controller: bind a pad and see which parameters it shows.
            proc->setParamNormalized(0x8005, 0.25);
            proc->setParamNormalized(0x8006, 0.75);
            auto xy = VSTGUI::owned(new CXYPad(CRect(0, 0, 10, 10)));
            UIAttributes none;
            pad->verifyView(xy, none, nullptr);
            const bool joystick = xy->getValue() == CXYPad::calculateValue(0.25f, 0.75f);
            return joystick ? "vector joystick" : "plain pad on other parameters";
        }
        return "other";
    }
};

TEST_F(SubControllers, NamesAndTheIdRule)
{
    struct Row {
        const char* name;
        const char* controller;
    };
    const Row rows[] = {
        {"VectorJoystick", "vector joystick"},
        {"vectorjoystick", "null"},
        {"VectorJoystick2", "null"}, // not exact, and neither marker
        {"Joystick_X5_Y6", "pad 5 6"},
        {"MyJoystick_X5_Y6", "pad 5 6"},
        {"TrackPad_X0_Y1", "pad 0 1"},
        {"TrackPad_X32773_Y32774", "pad 32773 32774"},
        {"Joystick_X5", "null"},
        {"Joystick_Y6_X5", "null"},
        {"Joystick_Y6_X5_TrackPad_", "null"}, // the order fails for both markers
        {"TrackPad_Y1_X0", "null"},
        {"Joystick_X_Y7", "pad 0 7"},
        {"Joystick_X12abc_Y3", "pad 12 3"},
        {"Joystick_X 4_Y+2", "pad 4 2"},
        // Ids that name no parameter make no controller.
        {"Joystick_X5_Y99", "null"},
        {"TrackPad_X-1_Y2", "null"},
        {"Joystick_X99999999999999_Y2", "null"},
        {"PadArea", "null"},
        {"", "null"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(describe(row.name), row.controller) << row.name;

    auto* bare = new Processor(nullptr);
    EXPECT_EQ(bare->createSubController("VectorJoystick", nullptr, nullptr), nullptr);
    bare->release();
}

// The parent that a pad controller passes other controls to.
struct Parent : IController {
    void valueChanged(CControl* control) override { seen.push_back(control); }
    std::vector<CControl*> seen;
};

TEST_F(SubControllers, PadControllerEditsBothParametersAndPassesOtherControlsOn)
{
    Parent parent;
    auto controller = std::make_unique<CPadControllerSb>(&parent, proc, proc->getParameterObject(5),
                                                         proc->getParameterObject(6));
    auto pad = VSTGUI::owned(new CXYPadSb(CRect(0, 0, 110, 110)));
    pad->setRoundRectRadius(10);
    UIAttributes none;
    controller->verifyView(pad, none, nullptr);
    EXPECT_EQ(pad->getListener(), controller.get());

    // The controller's own sets (each reaches the plug-in as GUI message 13) go into the host's
    // log, so that the order of the host's and the controller's calls is seen as one.
    plugIn->onMessage = [this](const VSTGUI_VIEW_INFO& v) {
        if (v.message == VIEW_MSG_PARAM_CHANGED)
            handler.calls.push_back("set " + std::to_string(v.paramIndex) + " " +
                                    fixed3(v.paramValue));
    };
    handler.calls.clear();
    CPoint corner(5, 5);
    pad->onMouseDown(corner, CButtonState(kLButton));
    CPoint centre(55, 55);
    pad->onMouseMoved(centre, CButtonState(kLButton));
    pad->onMouseUp(centre, CButtonState(kLButton));
    plugIn->onMessage = nullptr;
    // Per move: the host hears x, the controller takes x, then the same for y.
    const std::vector<std::string> want = {
        "startGroup",      "begin 5",     "begin 6",         "perform 5 0.000", "set 5 0.000",
        "perform 6 1.000", "set 6 1.000", "perform 5 0.500", "set 5 0.500",     "perform 6 0.500",
        "set 6 0.500",     "end 5",       "end 6",           "finishGroup"};
    EXPECT_EQ(handler.calls, want);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(5), 0.5);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(6), 0.5);

    auto other = VSTGUI::owned(new CControl(CRect(0, 0, 1, 1), nullptr, 1));
    handler.calls.clear();
    controller->valueChanged(other);
    EXPECT_EQ(parent.seen, std::vector<CControl*>{other.get()});
    EXPECT_TRUE(handler.calls.empty());
}

} // namespace
