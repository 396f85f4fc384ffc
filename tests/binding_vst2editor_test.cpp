// The VST 2 wrapper's editor: the has-editor flag, the editor's rectangle, opening in the host's
// window, the window frame and run loop of the wrapper's own that effEditIdle drives (timers
// and descriptors, never waiting), resizing through the host, and closing.
#include "vst2/vst2wrapper.h"
#include "vst3/pluginfactory.h"
#include "vst3/singlecomponenteffect.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/common/pluginview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::vector<std::string> gViewLog;
int gViewsAlive = 0;

// An editor view that works as the GUI layer's does on Linux: on attaching it finds the run
// loop through its frame, registers a timer and a descriptor, and asks for another size.
class FakeView : public CPluginView, public Linux::ITimerHandler, public Linux::IEventHandler {
public:
    // Starts each view at 200 by 100, the size the wrapper reports before the editor is opened;
    // the null passed to the base means the view has no controller behind it.
    FakeView() : CPluginView(nullptr)
    {
        rect = ViewRect(0, 0, 200, 100);
        ++gViewsAlive;
    }
    // The pipe is closed only if attached opened it, since both ends stay at -1 until then; the
    // count drop lets TearDown see that every view the wrapper made, the flag probe included, was
    // destroyed.
    ~FakeView() override
    {
        if (pipeFds[0] >= 0) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        --gViewsAlive;
    }
    // Only the X11 embed window-id type is accepted, so the wrapper has to attach with that type
    // for attached to run at all.
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
    {
        return std::string(type) == kPlatformTypeX11EmbedWindowID ? kResultTrue : kResultFalse;
    }
    // Logs the parent handle first, finds the run loop through the frame the wrapper set, and
    // gives up before registering anything if there is no run loop or no pipe; the base class is
    // told of the attach only after the timer, the descriptor and the resize request went through.
    tresult PLUGIN_API attached(void* parent, FIDString type) override
    {
        gViewLog.push_back("attached " + std::to_string(reinterpret_cast<uintptr_t>(parent)));
        runLoop = FUnknownPtr<Linux::IRunLoop>(plugFrame);
        if (!runLoop || pipe(pipeFds) != 0)
            return kResultFalse;
        // Taken before the timer is registered, so firstTickAfter measures the whole wait from
        // attaching to the first tick.
        attachedAt = std::chrono::steady_clock::now();
        // A 100 ms period; the idle test sleeps 110 ms and then expects at least one tick no
        // earlier than 100 ms after attaching.
        runLoop->registerTimer(this, 100);
        runLoop->registerEventHandler(this, pipeFds[0]);
        // Asks for 300 by 150; the host callback decides whether the wrapper answers kResultTrue,
        // and the log records which.
        ViewRect wider(0, 0, 300, 150);
        gViewLog.push_back(plugFrame->resizeView(this, &wider) == kResultTrue ? "resized"
                                                                              : "not resized");
        return CPluginView::attached(parent, type);
    }
    // Unregisters both handlers before dropping the run loop, so an idle call after closing can
    // reach neither this view's timer nor its descriptor.
    tresult PLUGIN_API removed() override
    {
        gViewLog.push_back("removed");
        if (runLoop) {
            runLoop->unregisterTimer(this);
            runLoop->unregisterEventHandler(this);
        }
        runLoop = nullptr;
        return CPluginView::removed();
    }
    // Only the first tick records its delay; ticks counts every call after that as well.
    void PLUGIN_API onTimer() override
    {
        if (ticks++ == 0)
            firstTickAfter = std::chrono::steady_clock::now() - attachedAt;
    }
    // Reads one byte per call, so each poke gives exactly one "byte" entry as long as idle runs
    // the handler once per byte.
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        char c;
        if (read(fd, &c, 1) == 1)
            gViewLog.push_back(std::string("byte ") + c);
    }
    // Writing to the pipe's write end makes the read end registered in attached readable for the
    // next idle call.
    void poke(char c) { ASSERT_EQ(write(pipeFds[1], &c, 1), 1); }

    // The run loop is handed `this` and has to find the timer and event handler interfaces through
    // this method; any other iid goes to CPluginView.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Linux::ITimerHandler::iid, Linux::ITimerHandler)
        QUERY_INTERFACE(iid, obj, Linux::IEventHandler::iid, Linux::IEventHandler)
        return CPluginView::queryInterface(iid, obj);
    }
    // The view inherits FUnknown through three bases, so the counting methods are routed to
    // CPluginView's count alone.
    uint32 PLUGIN_API addRef() override { return CPluginView::addRef(); }
    uint32 PLUGIN_API release() override { return CPluginView::release(); }

    int ticks = 0;
    std::chrono::steady_clock::time_point attachedAt;
    std::chrono::steady_clock::duration firstTickAfter{};

private:
    // Holds the run loop from a successful attach until removed, which needs it to unregister.
    IPtr<Linux::IRunLoop> runLoop;
    int pipeFds[2] = {-1, -1};
};

// The view createView returned most recently; the wrapper owns it, and the test only reads it
// while the editor is open.
FakeView* gLastView = nullptr;

class EditorEffect : public SingleComponentEffect {
public:
    static FUnknown* createInstance(void*)
    {
        // The cast picks one FUnknown path out of the effect's several bases for the factory to
        // hand back.
        return static_cast<IAudioProcessor*>(new EditorEffect);
    }
    static FUID cid;
    static bool offersEditor;
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        tresult r = SingleComponentEffect::initialize(context);
        if (r != kResultOk)
            return r;
        addAudioInput(STR16("In"), SpeakerArr::kStereo);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        parameters.addParameter(STR16("Gain"), nullptr, 0, 0.5, ParameterInfo::kCanAutomate, 1);
        return kResultOk;
    }
    // Each accepted call makes a new view, which is why the one created to decide the has-editor
    // flag has to be given back before the editor opens.
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        if (!offersEditor || std::string(name) != ViewType::kEditor)
            return nullptr;
        gLastView = new FakeView;
        return gLastView;
    }
};
FUID EditorEffect::cid(0x0A0B0C0D, 0x01020304, 0x05060708, 0x090A0B0C);
bool EditorEffect::offersEditor = true;

// Decides what hostCallback answers to a size request; SetUp resets it to refusal.
bool gAcceptSize = false;
// Each size request as (index, value); a request for 300 by 150 arrives as {300, 150}.
std::vector<std::pair<intptr_t, intptr_t>> gSizes;

// Answers the version query with 2400 and a size request with 1 or 0 according to gAcceptSize;
// every other opcode gets 0.
intptr_t hostCallback(vst_effect*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
    if (opcode == kHostVersion)
        return 2400;
    if (opcode == kHostSizeWindow) {
        gSizes.push_back({index, value});
        return gAcceptSize ? 1 : 0;
    }
    return 0;
}

struct Vst2EditorTest : ::testing::Test {
    void SetUp() override
    {
        gViewLog.clear();
        gSizes.clear();
        gAcceptSize = false;
        // A fresh factory per test, released in TearDown once the effect is closed.
        factory = new CPluginFactory(PFactoryInfo("Test Vendor", "", "", PFactoryInfo::kUnicode));
        PClassInfo2 cls(EditorEffect::cid.toTUID(), PClassInfo::kManyInstances,
                        kVstAudioEffectClass, "Editor Test", 0, "Fx", nullptr, "1.0.0.0",
                        kVstVersionString);
        factory->registerClass(&cls, &EditorEffect::createInstance);
    }
    // Closes the effect if the test left it open, so the view count is only checked after the
    // wrapper has had its chance to take the editor down.
    void TearDown() override
    {
        if (e)
            call(kEffClose);
        EXPECT_EQ(gViewsAlive, 0);
        factory->release();
        // The flag is static and outlives the test, so the next test starts again with an editor
        // on offer.
        EditorEffect::offersEditor = true;
    }
    void make()
    {
        TUID cid;
        EditorEffect::cid.toTUID(cid);
        Vst2Wrapper* wrapper = Vst2Wrapper::create(factory, cid, 1, &hostCallback);
        ASSERT_NE(wrapper, nullptr);
        e = wrapper->getEffect();
    }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
    {
        return e->control(e, static_cast<VST_EFFECT_OPCODE>(opcode), index, value, ptr, 0.f);
    }
    // A fixed non-null value passed as the host's window handle; FakeView only logs it as a number
    // and never uses it as a window.
    void* window() { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x3a00007)); }

    CPluginFactory* factory = nullptr;
    vst_effect* e = nullptr;
};

} // namespace

TEST_F(Vst2EditorTest, AClassWithoutAnEditorOffersNone)
{
    EditorEffect::offersEditor = false;
    ASSERT_NO_FATAL_FAILURE(make());
    EXPECT_EQ(e->flags & kEffFlagHasEditor, 0);
    // Set to a non-null dummy first so the test can see the wrapper write null back.
    vst_rect* rect = reinterpret_cast<vst_rect*>(1);
    EXPECT_EQ(call(kEffEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(call(kEffEditOpen, 0, 0, window()), 0);
    EXPECT_EQ(call(kEffEditIdle), 0);
    EXPECT_EQ(call(kEffEditClose), 0);
}

TEST_F(Vst2EditorTest, OpensInTheHostsWindowAndRunsFromIdle)
{
    ASSERT_NO_FATAL_FAILURE(make());
    EXPECT_NE(e->flags & kEffFlagHasEditor, 0);
    EXPECT_EQ(gViewsAlive, 0); // the view asked for the flag was given back
    vst_rect* rect = nullptr;
    ASSERT_EQ(call(kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 200);
    EXPECT_EQ(rect->bottom - rect->top, 100);

    // The host refuses the size the view asks for: the view keeps its own.
    ASSERT_EQ(call(kEffEditOpen, 0, 0, window()), 1);
    // Attaching comes first and the refused resize second, matching the order of the log entries
    // in attached.
    const std::vector<std::string> opened = {"attached " + std::to_string(0x3a00007), "not resized"};
    EXPECT_EQ(gViewLog, opened);
    EXPECT_EQ(gSizes, (std::vector<std::pair<intptr_t, intptr_t>>{{300, 150}}));
    ASSERT_EQ(call(kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 200);
    EXPECT_EQ(call(kEffEditOpen, 0, 0, window()), 1); // already open: nothing more
    EXPECT_EQ(gViewLog.size(), 2u);

    // Idle calls the descriptor's handler when there is something to read, and the timer once
    // its period has passed (judged by the view's clock: how late an idle call comes is the
    // machine's doing); neither waits.
    FakeView* view = gLastView;
    call(kEffEditIdle);
    EXPECT_EQ(gViewLog.size(), 2u);
    view->poke('x');
    call(kEffEditIdle);
    ASSERT_FALSE(gViewLog.empty());
    EXPECT_EQ(gViewLog.back(), "byte x");
    // Sleeps past the 100 ms timer period; the check below uses the view's own clock rather than
    // how long this sleep took.
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    call(kEffEditIdle);
    ASSERT_GE(view->ticks, 1);
    EXPECT_GE(view->firstTickAfter, std::chrono::milliseconds(100));

    gViewLog.clear();
    EXPECT_EQ(call(kEffEditClose), 0);
    EXPECT_EQ(gViewLog, std::vector<std::string>{"removed"});
    EXPECT_EQ(gViewsAlive, 0);
    // A second close and an idle call after closing must leave the log untouched at its single
    // "removed" entry.
    EXPECT_EQ(call(kEffEditClose), 0); // twice: nothing more
    EXPECT_EQ(call(kEffEditIdle), 0);
    EXPECT_EQ(gViewLog.size(), 1u);
}

TEST_F(Vst2EditorTest, AHostThatResizesGetsTheViewsSize)
{
    gAcceptSize = true;
    ASSERT_NO_FATAL_FAILURE(make());
    ASSERT_EQ(call(kEffEditOpen, 0, 0, window()), 1);
    ASSERT_FALSE(gViewLog.empty());
    EXPECT_EQ(gViewLog.back(), "resized");
    vst_rect* rect = nullptr;
    ASSERT_EQ(call(kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 300);
    EXPECT_EQ(rect->bottom - rect->top, 150);
}

TEST_F(Vst2EditorTest, ClosingTheEffectWithItsEditorOpenTakesTheEditorDown)
{
    ASSERT_NO_FATAL_FAILURE(make());
    // Without a window handle the editor is not opened, and the later open with a window still
    // succeeds.
    EXPECT_EQ(call(kEffEditOpen, 0, 0, nullptr), 0); // no window, no editor
    ASSERT_EQ(call(kEffEditOpen, 0, 0, window()), 1);
    gViewLog.clear();
    // Opcode kEffClose answers 1; e is cleared so TearDown does not close the effect a second
    // time.
    EXPECT_EQ(call(kEffClose), 1);
    e = nullptr;
    EXPECT_EQ(gViewLog, std::vector<std::string>{"removed"});
    EXPECT_EQ(gViewsAlive, 0);
}
