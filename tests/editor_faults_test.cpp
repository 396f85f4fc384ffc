// Descriptions no editor should be given: the editor the Processor makes from them still builds,
// draws, ticks and takes the mouse, and shows nothing where a description names nothing.
#include "VST3EditorSb.h"
#include "editor_support.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

using namespace vlk::test;
using namespace VSTGUI;
using Steinberg::Vst::Vodu2VST3::VST3EditorSb;

namespace {

class EditorFaults : public EditorFixture
{
protected:
    VST3EditorSb* makeEditor(const char* folder)
    {
        setResourcePath(std::string(VLK_TEST_DATA_DIR) + "/editor/" + folder);
        view = proc->createView("editor");
        return dynamic_cast<VST3EditorSb*>(view);
    }
    void TearDown() override
    {
        if (view)
            view->release();
        EditorFixture::TearDown();
    }
    IPlugView* view = nullptr;
};

TEST_F(EditorFaults, HostileValuesBuildDrawTickAndTakeTheMouse)
{
    VST3EditorSb* editor = makeEditor("hostile");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->open(nullptr));
    CFrame* frame = editor->getFrame();
    auto* root = dynamic_cast<CViewContainer*>(frame->getView(0));
    ASSERT_NE(root, nullptr);
    // Every view stays within the coordinates a description may use.
    for (int32_t i = 0; i < root->getNbViews(); ++i) {
        const CRect r = root->getView(i)->getViewSize();
        EXPECT_LE(std::abs(r.left), UIDescription::kMaxCoordinate) << i;
        EXPECT_LE(r.getWidth(), UIDescription::kMaxCoordinate) << i;
        EXPECT_LE(r.getHeight(), UIDescription::kMaxCoordinate) << i;
    }
    // The pads on parameters that do not exist got no controller: they talk to the editor.
    auto* pads = dynamic_cast<CViewContainer*>(root->getView(11));
    ASSERT_NE(pads, nullptr);
    EXPECT_EQ(pads->getAttachedController(), nullptr);

    proc->setParamNormalized(kMeter, 1.0);
    const std::string png = std::string(VLK_BINARY_DIR) + "/editor_faults_render.png";
    for (int tick = 0; tick < 30; ++tick) {
        editor->notify(nullptr, CVSTGUITimer::kMsgTimer);
        EXPECT_TRUE(renderFrameToPNG(frame, png.c_str()));
    }
    unlink(png.c_str());
    // Presses, drags and releases all over the editor.
    for (CCoord y = 0; y < 300; y += 7) {
        for (CCoord x = 0; x < 400; x += 9) {
            CPoint p(x, y);
            frame->onMouseDown(p, CButtonState(kLButton));
            CPoint q(x + 13, y - 11);
            frame->onMouseMoved(q, CButtonState(kLButton));
            frame->onMouseUp(q, CButtonState(kLButton));
        }
    }
    editor->close();
}

TEST_F(EditorFaults, ADescriptionWithoutTheTemplateOpensNoFrame)
{
    VST3EditorSb* editor = makeEditor("notemplate");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(editor->getFrame(), nullptr);
    editor->notify(nullptr, CVSTGUITimer::kMsgTimer);
    ASSERT_FALSE(plugIn->messages().empty());
    EXPECT_EQ(plugIn->messages().back(), VIEW_MSG_TIMER);
    EXPECT_EQ(editor->getFrame(), nullptr);
}

} // namespace
