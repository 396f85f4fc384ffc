// The own-GUI host view: the open, parameter and close messages to the plug-in, the size it
// answers, and the edits its GUI reports reaching the controller and the host.
#include "SorbelCustomView.h"
#include "VSTProcessor.h"
#include "editor_ownguiplugin.h"

#include "vst3/moduleentry.h"
#include "vst3/uncountedunknown.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::CSorbelCustomView;
using Steinberg::Vst::Vodu2VST3::Processor;
using vlk::test::OwnGuiPlugIn;

namespace {

// Tests the own-GUI host view CSorbelCustomView, built over a Processor that holds an
// OwnGuiPlugIn. Opening sends the plug-in one open message, then one parameter-changed message per
// parameter index, and takes the plug-in's 640x480 size. Edits the plug-in's GUI reports through
// the connector it was handed reach the controller and the IComponentHandler, with begin and end
// kept balanced. Closing, removing or releasing the view sends one close message. Handler and the
// plug-in can write into one log, so the order of what each hears can be checked; num gives values
// three decimals so log lines compare as exact strings.
std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%.3f", v);
    return b;
}

// What the host hears, in one log with what the plug-in's GUI hears.
class Handler : public IComponentHandler {
public:
    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        log.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    // A value is logged with three decimals, for example id 2 at 0.25 gives "perform 2 0.250".
    tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
    {
        log.push_back("perform " + std::to_string(id) + " " + num(v));
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        log.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    // Accepted but not logged, so the log holds only edits.
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)
    std::vector<std::string> log;
};

// The host's window frame with its run loop: grants every resize and every registration.
class HostFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    // The size is recorded as "WxH" and passed to the view's onSize, so the view takes the granted
    // size; the tests expect "640x480".
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override
    {
        resizes.push_back(std::to_string(r->getWidth()) + "x" + std::to_string(r->getHeight()));
        return view->onSize(r);
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
    // IUnknown is answered with the IPlugFrame pointer; a view asking the frame for IRunLoop gets
    // this same object.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
        QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
        *obj = nullptr;
        return kNoInterface;
    }
    // The counts are constant and nothing is deleted here, because each HostFrame lives on a
    // test's stack.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    std::vector<std::string> resizes;
};

class OwnGuiView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pointing moduleHandle at the fixture's token lets the open and close messages be checked
        // for carrying exactly this pointer.
        moduleHandle = &moduleToken; // as the module entry keeps it
        plugIn = new OwnGuiPlugIn;
        proc = new Processor(plugIn);
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
        proc->setComponentHandler(&handler);
        ViewRect r(0, 0, 100, 100);
        // The view starts at 100x100; opening it replaces that with the plug-in's own size.
        view = new CSorbelCustomView(proc, &r);
        // Without a plug-in the view sends nothing at all, as the second half of the no-open test
        // shows.
        view->setPlugIn(plugIn);
    }
    void TearDown() override
    {
        // Null when a test has already released the view itself.
        if (view)
            view->release();
        proc->setComponentHandler(nullptr);
        proc->terminate();
        proc->release();
        // Reset because the pointer refers to this fixture, which is destroyed after TearDown.
        moduleHandle = nullptr;
    }
    // Opens the view and forgets the messages of the opening.
    void openView()
    {
        // A failing ASSERT here returns only from this helper; the calling test goes on running.
        ASSERT_TRUE(view->open(kParent, VSTGUI::kX11EmbedWindowID));
        // Cleared so each test sees only what its own calls produce.
        plugIn->messages.clear();
        handler.log.clear();
    }

    // Compared by identity in the open and close messages.
    void* const kParent = reinterpret_cast<void*>(0x5a5a);
    int moduleToken = 0;
    OwnGuiPlugIn* plugIn = nullptr;
    Processor* proc = nullptr;
    CSorbelCustomView* view = nullptr;
    Handler handler;
};

} // namespace

TEST_F(OwnGuiView, OpenHandsTheWindowOverThenSendsEveryValueAndTakesTheSize)
{
    // Set before opening, so the open has to send the current value 0.25 at index 1.
    proc->setParamNormalized(1, 0.25);
    plugIn->messages.clear();
    ASSERT_TRUE(view->open(kParent, VSTGUI::kX11EmbedWindowID));

    const int32 count = proc->getParameterCount();
    ASSERT_GT(count, OwnGuiPlugIn::kControls); // the framework's fixed parameters follow
    // One open message plus one message per index.
    ASSERT_EQ(plugIn->messages.size(), static_cast<size_t>(count) + 1);
    const OwnGuiPlugIn::Message& open = plugIn->messages[0];
    EXPECT_EQ(open.message, VIEW_MSG_OPEN_OWN_GUI);
    EXPECT_EQ(open.window, kParent);
    EXPECT_EQ(open.editor, static_cast<VSTGUIEditor*>(view));
    EXPECT_EQ(open.moduleHandle, &moduleToken);
    EXPECT_EQ(open.platformType, VSTGUI::kX11EmbedWindowID);
    EXPECT_EQ(open.connector, static_cast<CVSTParameterConnector*>(view));
    // Indices 0 .. count - 1 as parameter ids: the controls get their values, the indices past
    // them (no parameter has those ids) get 0.
    for (int32 i = 0; i < count; ++i) {
        const OwnGuiPlugIn::Message& m = plugIn->messages[static_cast<size_t>(i) + 1];
        EXPECT_EQ(m.message, VIEW_MSG_PARAM_CHANGED);
        EXPECT_EQ(m.paramIndex, i);
        // Index 1 expects 0.25, other indices below kControls the controller's value, and the
        // fixed framework indices 0.
        EXPECT_DOUBLE_EQ(m.paramValue, i == 1 ? 0.25 : (i < OwnGuiPlugIn::kControls
                                                            ? proc->getParamNormalized(i)
                                                            : 0.0));
    }
    VSTGUI::CFrame* frame = view->getFrame();
    ASSERT_NE(frame, nullptr);
    // The plug-in's 640x480 has replaced the 100x100 the view was built with.
    EXPECT_EQ(frame->getViewSize(), VSTGUI::CRect(0, 0, 640, 480));
    EXPECT_TRUE(frame->getTransparency());
    EXPECT_TRUE(frame->tooltipsEnabled());
    EXPECT_FALSE(frame->isOpen()); // the plug-in draws into the parent itself
    EXPECT_EQ(frame->getNbViews(), 0);

    view->close();
    // Closing adds exactly one message.
    ASSERT_EQ(plugIn->messages.size(), static_cast<size_t>(count) + 2);
    const OwnGuiPlugIn::Message& close = plugIn->messages.back();
    EXPECT_EQ(close.message, VIEW_MSG_CLOSE_OWN_GUI);
    EXPECT_EQ(close.window, kParent);
    // Editor and connector are null in the close message, while window and module handle still
    // name the same objects.
    EXPECT_EQ(close.editor, nullptr);
    EXPECT_EQ(close.moduleHandle, &moduleToken);
    EXPECT_EQ(close.connector, nullptr);
    EXPECT_EQ(view->getFrame(), nullptr);
}

TEST_F(OwnGuiView, APlugInThatDoesNotOpenGetsNoValuesAndTheHostNoEditor)
{
    plugIn->openGui = false;
    // Through the plug-in view interface: attaching fails and leaves the view detached.
    HostFrame host;
    view->setFrame(&host);
    // With openGui false the open fails, and attached reports kResultFalse.
    EXPECT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_FALSE(view->isAttached());
    view->setFrame(nullptr);
    // Opened directly: false, and the empty frame stays until close.
    EXPECT_FALSE(view->open(kParent, VSTGUI::kX11EmbedWindowID));
    // One open message from attached and one from the direct open; no value follows a failed open.
    ASSERT_EQ(plugIn->messages.size(), 2u);
    EXPECT_EQ(plugIn->messages[0].message, VIEW_MSG_OPEN_OWN_GUI);
    EXPECT_EQ(plugIn->messages[1].message, VIEW_MSG_OPEN_OWN_GUI);
    ASSERT_NE(view->getFrame(), nullptr);
    EXPECT_EQ(view->getFrame()->getViewSize(), VSTGUI::CRect(0, 0, 0, 0));
    EXPECT_FALSE(view->isAttached());

    // Without a plug-in nothing is sent at all.
    plugIn->messages.clear();
    // With no plug-in, open fails, while sync and close send nothing, and close still drops the
    // frame.
    view->setPlugIn(nullptr);
    EXPECT_FALSE(view->open(kParent, VSTGUI::kX11EmbedWindowID));
    view->syncGUIToParams();
    view->close();
    EXPECT_TRUE(plugIn->messages.empty());
    EXPECT_EQ(view->getFrame(), nullptr);
}

TEST_F(OwnGuiView, TheHostAttachesTheViewAtThePlugInsSize)
{
    HostFrame host;
    view->setFrame(&host);
    // Attaching makes exactly one resizeView call, to the plug-in's size.
    ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_TRUE(view->isAttached());
    EXPECT_EQ(host.resizes, std::vector<std::string>{"640x480"});
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 640);
    EXPECT_EQ(size.getHeight(), 480);
    // Any size is accepted.
    EXPECT_TRUE(view->beforeSizeChange(VSTGUI::CRect(0, 0, 800, 480), VSTGUI::CRect(0, 0, 640, 480)));
    EXPECT_TRUE(view->beforeSizeChange(VSTGUI::CRect(0, 0, 0, 0), VSTGUI::CRect(0, 0, 640, 480)));

    plugIn->messages.clear();
    // Removal sends one close message with the same parent window.
    EXPECT_EQ(view->removed(), kResultOk);
    ASSERT_EQ(plugIn->messages.size(), 1u);
    EXPECT_EQ(plugIn->messages[0].message, VIEW_MSG_CLOSE_OWN_GUI);
    EXPECT_EQ(plugIn->messages[0].window, kParent);
    EXPECT_FALSE(view->isAttached());
    view->setFrame(nullptr);
}

TEST_F(OwnGuiView, AnEditReachesTheControllerAndThePlugInBeforeTheHost)
{
    openView();
    // Sharing the handler's log puts the plug-in's "gui" line between the host's begin and
    // perform, which proves the plug-in hears the edit before the host does.
    plugIn->log = &handler.log;
    ASSERT_EQ(plugIn->connector, static_cast<CVSTParameterConnector*>(view));
    plugIn->connector->beginValueChange(2);
    plugIn->connector->guiControlValueChanged(2, 0.25f);
    plugIn->connector->endValueChange(2);
    const std::vector<std::string> want = {"begin 2", "gui 2 0.250000", "perform 2 0.250",
                                           "end 2"};
    EXPECT_EQ(handler.log, want);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(2), 0.25);
    plugIn->log = nullptr;
}

TEST_F(OwnGuiView, OnlyKnownIdsAndValuesWithinTheRangeReachTheHost)
{
    openView();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int index;
        float value;
        const char* heard; // null: nothing
    } cases[] = {
        {0, 0.5f, "perform 0 0.500"},
        {0, 1.5f, "perform 0 1.000"},
        {0, -0.25f, "perform 0 0.000"},
        {0x808, 1.f, "perform 2056 1.000"}, // the bypass parameter
        {OwnGuiPlugIn::kControls, 0.5f, nullptr},
        {-1, 0.5f, nullptr},
        {0x7fff, 0.5f, nullptr},
        {1, nan, nullptr},
        {1, inf, nullptr},
        {1, -inf, nullptr},
    };
    // Values are clamped into 0..1 (1.5 becomes 1.000, -0.25 becomes 0.000); the ids kControls, -1
    // and 0x7fff are dropped; the bypass id 0x808 (2056) passes; any non-finite value sends
    // nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        handler.log.clear();
        const double before = proc->getParamNormalized(1);
        view->guiControlValueChanged(c.index, c.value);
        if (c.heard)
            EXPECT_EQ(handler.log, std::vector<std::string>{c.heard});
        else
            EXPECT_TRUE(handler.log.empty());
        // No case may move parameter 1, including the NaN and infinite values aimed at it.
        EXPECT_DOUBLE_EQ(proc->getParamNormalized(1), before);
        EXPECT_TRUE(std::isfinite(proc->getParamNormalized(0)));
    }
    handler.log.clear();
    // A begin or end for an unknown id is dropped as well.
    view->beginValueChange(-1);
    view->beginValueChange(OwnGuiPlugIn::kControls);
    view->endValueChange(OwnGuiPlugIn::kControls);
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(OwnGuiView, BeginAndEndStayBalanced)
{
    openView();
    // An end without a begin, nested gestures on one id, two ids at once.
    view->endValueChange(0);
    view->beginValueChange(0);
    view->beginValueChange(0);
    view->beginValueChange(1);
    view->endValueChange(0);
    view->endValueChange(1);
    view->endValueChange(0);
    view->endValueChange(0);
    // Trace: the first end has no begin and is dropped; the second begin on 0 only nests; the
    // first end 0 closes the inner level; the last end 0 comes after the gesture is over and is
    // dropped.
    const std::vector<std::string> want = {"begin 0", "begin 1", "end 1", "end 0"};
    EXPECT_EQ(handler.log, want);

    // Closed in the middle of a gesture: the gesture ends with the view; a late end is dropped.
    handler.log.clear();
    view->beginValueChange(2);
    // Closing ends the open gesture on id 2, so the later end has nothing left to close.
    view->close();
    view->endValueChange(2);
    EXPECT_EQ(handler.log, (std::vector<std::string>{"begin 2", "end 2"}));
}

TEST_F(OwnGuiView, AViewReleasedWhileOpenClosesThePlugInsGui)
{
    openView();
    view->beginValueChange(1);
    // Releasing while open sends the close and ends gesture 1; the pointer is nulled so TearDown
    // does not release the view again.
    view->release();
    view = nullptr;
    ASSERT_EQ(plugIn->messages.size(), 1u);
    EXPECT_EQ(plugIn->messages[0].message, VIEW_MSG_CLOSE_OWN_GUI);
    EXPECT_EQ(plugIn->connector, nullptr);
    EXPECT_EQ(handler.log, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(OwnGuiView, OpeningAgainClosesTheEarlierGuiFirst)
{
    openView();
    // Opening an open view sends close before open; ASSERT_GE because the value messages follow.
    ASSERT_TRUE(view->open(kParent, VSTGUI::kX11EmbedWindowID));
    ASSERT_GE(plugIn->messages.size(), 2u);
    EXPECT_EQ(plugIn->messages[0].message, VIEW_MSG_CLOSE_OWN_GUI);
    EXPECT_EQ(plugIn->messages[1].message, VIEW_MSG_OPEN_OWN_GUI);
    EXPECT_EQ(view->getFrame()->getViewSize(), VSTGUI::CRect(0, 0, 640, 480));
}

// End to end: the host asks the Processor for its editor and gets the own-GUI view, attaches it
// to its window, and the plug-in's GUI edits through the connector it was handed.
TEST_F(OwnGuiView, APlugInWithItsOwnGuiOpensThroughCreateViewAndItsEditsReachTheHost)
{
    plugIn->messages.clear();
    // createView sends only the query message, and the view keeps its 100x100 until it is
    // attached.
    IPlugView* editor = proc->createView("editor");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(plugIn->messages.size(), 1u);
    EXPECT_EQ(plugIn->messages[0].message, VIEW_MSG_QUERY_OWN_GUI);
    ViewRect size;
    ASSERT_EQ(editor->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 100);
    EXPECT_EQ(size.getHeight(), 100);

    HostFrame host;
    // The frame is set before attached, as a host does, so the resize can reach the host.
    ASSERT_EQ(editor->setFrame(&host), kResultOk);
    ASSERT_EQ(editor->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_EQ(editor->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    // The host window takes the plug-in's size.
    EXPECT_EQ(host.resizes, std::vector<std::string>{"640x480"});
    ASSERT_EQ(editor->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 640);
    EXPECT_EQ(size.getHeight(), 480);
    // Message 6 with the window, then one message 13 per parameter.
    const auto opened = plugIn->withCode(VIEW_MSG_OPEN_OWN_GUI);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].window, kParent);
    const auto values = plugIn->withCode(VIEW_MSG_PARAM_CHANGED);
    // The value messages come in index order 0 .. count - 1.
    ASSERT_EQ(values.size(), static_cast<size_t>(proc->getParameterCount()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].paramIndex, static_cast<int32_t>(i));

    // A gesture in the plug-in's GUI reaches the host, framed; the plug-in hears its own value.
    plugIn->messages.clear();
    ASSERT_NE(plugIn->connector, nullptr);
    plugIn->connector->beginValueChange(1);
    plugIn->connector->guiControlValueChanged(1, 0.75f);
    plugIn->connector->guiControlValueChanged(1, 0.5f);
    plugIn->connector->endValueChange(1);
    const std::vector<std::string> heard = {"begin 1", "perform 1 0.750", "perform 1 0.500",
                                            "end 1"};
    EXPECT_EQ(handler.log, heard);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(1), 0.5);
    // Each perform is echoed to the plug-in, so there are two echoes and the last carries 0.5.
    const auto echoed = plugIn->withCode(VIEW_MSG_PARAM_CHANGED);
    ASSERT_EQ(echoed.size(), 2u);
    EXPECT_EQ(echoed[1].paramIndex, 1);
    EXPECT_DOUBLE_EQ(echoed[1].paramValue, 0.5);

    // The host moves a parameter: the open GUI follows.
    plugIn->messages.clear();
    // A value set on the controller is sent on as one message to the open GUI.
    proc->setParamNormalized(0, 0.125);
    ASSERT_EQ(plugIn->messages.size(), 1u);
    EXPECT_EQ(plugIn->messages[0].paramIndex, 0);
    EXPECT_DOUBLE_EQ(plugIn->messages[0].paramValue, 0.125);

    plugIn->messages.clear();
    // Removal sends one close message and takes the connector back from the plug-in.
    EXPECT_EQ(editor->removed(), kResultOk);
    ASSERT_EQ(plugIn->messages.size(), 1u);
    EXPECT_EQ(plugIn->messages[0].message, VIEW_MSG_CLOSE_OWN_GUI);
    EXPECT_EQ(plugIn->connector, nullptr);
    // The frame is detached before release because the HostFrame lives on this test's stack.
    editor->setFrame(nullptr);
    editor->release();
}
