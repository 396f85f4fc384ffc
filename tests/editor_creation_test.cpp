// The host's editor view and the description-file editor: which view createView makes, the
// knob mode, the timer's texts and redraws, the opened/closing messages and the edits with the
// plug-in's linked-control check.
#include "SorbelCustomView.h"
#include "VST3EditorSb.h"
#include "editor_support.h"

#include "vstgui/vstgui.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vlk::test;
using Steinberg::Vst::Vodu2VST3::VST3EditorSb;

namespace {

class EditorCreation : public EditorFixture
{
protected:
    // The editor for "editor", opened on an offscreen frame.
    VST3EditorSb* openEditor()
    {
        IPlugView* view = proc->createView("editor");
        auto* editor = dynamic_cast<VST3EditorSb*>(view);
        EXPECT_NE(editor, nullptr);
        if (!editor) {
            if (view)
                view->release();
            return nullptr;
        }
        if (!editor->open(nullptr)) {
            ADD_FAILURE() << "the editor does not open";
            editor->release();
            return nullptr;
        }
        return editor;
    }
    void closeEditor(VST3EditorSb* editor)
    {
        editor->close();
        editor->release();
    }
    VSTGUI::CControl* controlAt(VST3EditorSb* editor, int index)
    {
        auto* root = dynamic_cast<VSTGUI::CViewContainer*>(editor->getFrame()->getView(0));
        return root ? dynamic_cast<VSTGUI::CControl*>(root->getView(index)) : nullptr;
    }
};

TEST_F(EditorCreation, OnlyTheEditorViewTypeOfAPlugInWithAnEditorGetsAView)
{
    EXPECT_EQ(proc->createView("Editor"), nullptr);
    EXPECT_EQ(proc->createView("editor "), nullptr);
    EXPECT_EQ(proc->createView(nullptr), nullptr);
    EXPECT_TRUE(plugIn->gui.empty());

    plugIn->m_hasEditor = false;
    EXPECT_EQ(proc->createView("editor"), nullptr);
    EXPECT_TRUE(plugIn->gui.empty()); // not even asked about a GUI of its own

    auto* noPlugIn = new Processor(nullptr);
    EXPECT_EQ(noPlugIn->createView("editor"), nullptr);
    noPlugIn->release();

    plugIn->m_hasEditor = true;
    IPlugView* view = proc->createView("editor");
    auto* editor = dynamic_cast<VST3EditorSb*>(view);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(plugIn->gui.size(), 1u);
    EXPECT_EQ(plugIn->gui[0].block.message, VIEW_MSG_QUERY_OWN_GUI);
    EXPECT_EQ(editor->getIdleRate(), 50);
    EXPECT_EQ(editor->getPlugIn(), plugIn);
    EXPECT_EQ(editor->getTemplateName(), "Editor");
    ViewRect size;
    editor->getSize(&size);
    EXPECT_EQ(size.getWidth(), 600); // the template's size in Sorbel.uidesc
    EXPECT_EQ(size.getHeight(), 300);
    // The copies map control ids to positions.
    EXPECT_EQ(editor->getGUI_UICtrlIndexByControlID(10 + kLevel), kLevel);
    EXPECT_EQ(editor->getGUI_UICtrlIndexByControlID(5), -1);
    // The description's bitmaps by name, and back.
    VSTGUI::CBitmap* kick = editor->getBitmap("kick");
    ASSERT_NE(kick, nullptr);
    EXPECT_STREQ(editor->lookupBitmapName(kick), "kick");
    EXPECT_EQ(editor->getBitmap("nothing"), nullptr);
    view->release();
}

TEST_F(EditorCreation, APlugInWithAGuiOfItsOwnGetsTheHostViewForIt)
{
    plugIn->ownGui = true;
    IPlugView* view = proc->createView("editor");
    auto* own = dynamic_cast<Steinberg::Vst::Vodu2VST3::CSorbelCustomView*>(view);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(dynamic_cast<VST3EditorSb*>(view), nullptr);
    EXPECT_EQ(own->getPlugIn(), plugIn);
    ViewRect size;
    view->getSize(&size);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.right, 100);
    EXPECT_EQ(size.bottom, 100);
    EXPECT_EQ(plugIn->messages(), std::vector<uint32_t>{VIEW_MSG_QUERY_OWN_GUI});
    view->release();
}

TEST_F(EditorCreation, KnobModeBySelectorAndHostMode)
{
    struct Row {
        int32 selector;
        KnobMode host;
        VSTGUI::int32_t mode;
    };
    const Row rows[] = {
        {0, kLinearMode, VSTGUI::kCircularMode},
        {1, kCircularMode, VSTGUI::kRelativCircularMode},
        {2, kCircularMode, VSTGUI::kLinearMode}, // the amplifier's choice, whatever the host asks
        {2, kRelativCircularMode, VSTGUI::kLinearMode},
        {3, kCircularMode, VSTGUI::kCircularMode},
        {3, kRelativCircularMode, VSTGUI::kRelativCircularMode},
        {3, kLinearMode, VSTGUI::kLinearMode},
        {5, kCircularMode, VSTGUI::kLinearMode},
        {-1, kRelativCircularMode, VSTGUI::kLinearMode},
    };
    IPlugView* view = proc->createView("editor");
    auto* editor = dynamic_cast<VST3EditorSb*>(view);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getKnobMode(), VSTGUI::kLinearMode); // the plug-in's selector 2
    for (const Row& row : rows) {
        proc->setKnobMode(row.host);
        editor->setKnobMode(row.selector);
        EXPECT_EQ(editor->getKnobMode(), row.mode)
            << "selector " << row.selector << " host " << row.host;
    }
    proc->setKnobMode(kCircularMode);
    view->release();
}

TEST_F(EditorCreation, OpeningAndClosingTellThePlugIn)
{
    VST3EditorSb* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Message 3 for the plug-in's own custom view while building, then "opened".
    ASSERT_EQ(plugIn->messages(), (std::vector<uint32_t>{5, 3, 0}));
    const GuiMessage& opened = plugIn->gui.back();
    EXPECT_EQ(opened.viewName, "");
    EXPECT_EQ(opened.spareText, "");
    EXPECT_EQ(opened.block.editor, nullptr);
    EXPECT_EQ(opened.block.listener, nullptr);
    EXPECT_FALSE(opened.block.hasOwnGui);
    // Fields message 0 does not name keep what message 3 left.
    EXPECT_EQ(opened.block.viewRect[0], 110);
    plugIn->gui.clear();
    closeEditor(editor);
    ASSERT_EQ(plugIn->messages(), std::vector<uint32_t>{1});
    EXPECT_EQ(plugIn->gui[0].viewName, "");
}

TEST_F(EditorCreation, EveryTickPingsThenRedrawsAndARebuildFollowsWithRecreateView)
{
    VST3EditorSb* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    VSTGUI::CFrame* frame = editor->getFrame();
    frame->takeInvalidRect();
    std::vector<std::string> order;
    plugIn->onMessage = [&](const VSTGUI_VIEW_INFO& info) {
        // The frame is invalidated after the ping has reached the plug-in.
        order.push_back(std::to_string(info.message) +
                        (editor->getFrame()->getInvalidRect().isEmpty() ? " clean" : " dirty"));
    };
    editor->notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer);
    EXPECT_EQ(order, std::vector<std::string>{"2 clean"});
    EXPECT_EQ(frame->takeInvalidRect(), VSTGUI::CRect(0, 0, 600, 300));

    // Another notification sends nothing, also with a rebuild pending.
    order.clear();
    editor->requestRecreateView();
    editor->notify(nullptr, "another message");
    EXPECT_TRUE(order.empty());
    // The next tick: ping, rebuild (the plug-in's custom view is asked for again), RecreateView.
    VSTGUI::CView* before = editor->getFrame()->getView(0);
    before->remember();
    editor->notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer);
    EXPECT_NE(editor->getFrame()->getView(0), before);
    before->forget();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].substr(0, 1), "2");
    EXPECT_EQ(order[1].substr(0, 1), "3");
    EXPECT_EQ(order[2].substr(0, 1), "0");
    order.clear();
    editor->notify(nullptr, VSTGUI::CVSTGUITimer::kMsgTimer);
    EXPECT_EQ(order.size(), 1u); // once only
    plugIn->onMessage = nullptr;
    closeEditor(editor);
}

TEST_F(EditorCreation, AMissingDescriptionGivesNoViewAndSaysWhereItLooked)
{
    // A view that cannot attach would leave the host an empty window.
    const std::string folder = std::string(VLK_TEST_DATA_DIR) + "/editor/none";
    VSTGUI::setResourcePath(folder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(proc->createView("editor"), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("Sorbel.uidesc"), std::string::npos) << said;
    EXPECT_NE(said.find(folder), std::string::npos) << said;
}

TEST_F(EditorCreation, AnEditGoesToTheHostAndThenToTheLinkedControlCheck)
{
    VST3EditorSb* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    VSTGUI::CControl* knob = controlAt(editor, 13); // the Tone knob
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->getTag(), kTone);

    // The framework's default check: one setParamNormalized and one performEdit.
    handler.calls.clear();
    knob->setValueNormalized(0.75f);
    editor->valueChanged(knob);
    EXPECT_EQ(handler.calls, std::vector<std::string>{"perform 1 0.750"});
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(kTone), 0.75);
    ASSERT_EQ(plugIn->checked.size(), 1u);
    EXPECT_EQ(plugIn->checked[0].first, 10 + kTone);
    EXPECT_FLOAT_EQ(plugIn->checked[0].second, 0.75f);

    // A plug-in linking Gain to Tone: the record for an unknown control id is passed over.
    plugIn->linked = true;
    plugIn->checked.clear();
    handler.calls.clear();
    VSTGUI::CControl gain(VSTGUI::CRect(0, 0, 10, 10), editor, kGain);
    gain.setValueNormalized(0.5f);
    editor->valueChanged(&gain);
    const std::vector<std::string> linked = {"perform 0 0.500", "begin 1", "perform 1 0.250",
                                             "end 1"};
    EXPECT_EQ(handler.calls, linked);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(kTone), 0.25);
    ASSERT_EQ(plugIn->checked.size(), 1u);
    EXPECT_FLOAT_EQ(plugIn->checked[0].second, 5.f); // Gain's plain value
    EXPECT_EQ(plugIn->cleared, 1);

    // A tag without a parameter listener that is a list position: no edit, still the check.
    plugIn->checked.clear();
    handler.calls.clear();
    VSTGUI::CControl padX(VSTGUI::CRect(0, 0, 10, 10), editor, kPadX);
    padX.setValueNormalized(0.25f);
    editor->valueChanged(&padX);
    EXPECT_TRUE(handler.calls.empty());
    ASSERT_EQ(plugIn->checked.size(), 1u);
    EXPECT_EQ(plugIn->checked[0].first, 10 + kPadX);
    EXPECT_FLOAT_EQ(plugIn->checked[0].second, 0.25f);

    // The bypass parameter is no control of the plug-in: VSTGUI's edit only.
    plugIn->checked.clear();
    handler.calls.clear();
    VSTGUI::CControl* bypass = controlAt(editor, 14);
    ASSERT_NE(bypass, nullptr);
    ASSERT_EQ(bypass->getTag(), 0x808);
    bypass->setValueNormalized(1.f);
    editor->valueChanged(bypass);
    EXPECT_EQ(handler.calls, std::vector<std::string>{"perform 2056 1.000"});
    EXPECT_TRUE(plugIn->checked.empty());
    closeEditor(editor);
}

TEST_F(EditorCreation, AUnitsEditTextThatDoesNotParseMakesNoEdit)
{
    VST3EditorSb* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(controlAt(editor, 5));
    ASSERT_NE(edit, nullptr);
    const std::string shown = edit->getText();
    handler.calls.clear();
    edit->setText("loud");
    editor->valueChanged(edit);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_TRUE(plugIn->checked.empty());
    EXPECT_EQ(std::string(edit->getText()), shown); // the parameter's value again

    // A number with the units appended parses.
    edit->setText("0.5");
    EXPECT_STREQ(edit->getText(), "0.5 dB");
    editor->valueChanged(edit);
    EXPECT_EQ(handler.calls, std::vector<std::string>{"perform 3 0.500"});
    ASSERT_EQ(plugIn->checked.size(), 1u);
    EXPECT_EQ(plugIn->checked[0].first, 10 + kLevel);
    closeEditor(editor);
}

} // namespace
