// The amplifier's editor: the built bundle makes it and builds the faceplate from its own
// resources; the same code, linked in, shows every parameter on its control and lets the mouse
// edit each one, the edit reaching the host as beginEdit / performEdit / endEdit; the cabinet
// selector and its read-out name the cabinet the amplifier plays.
#include "binding_host_fakes.h"
#include "editor_support.h"
#include "integration_support.h"

#include "VSTProcessor.h"
#include "VellicorClean.h"
#include "layout.h"

#include "pluginterfaces/gui/iplugview.h"
#include "vst3/runloop.h"
#include "vstgui/plugin-bindings/vst3editor.h"
#include "vstgui/vstgui.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace VSTGUI;
using Steinberg::Vst::Vodu2VST3::Processor;

// Cairo's text drawing and Xlib keep caches for the life of the process; the leak checker of the
// sanitizer build must not count them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libX11.so\n";
}

namespace {

const std::string kResources = std::string(VLK_BUNDLE_DIR) + "/Contents/Resources";
constexpr int32 kEditorWidth = 1060, kEditorHeight = 472;

// The host parameters the faceplate shows: the amplifier's 18 controls (id = list position),
// bypass and the factory-preset list.
const std::vector<ParamID> kShown = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
    Vodu2VST3::kParamBypass, Vodu2VST3::kParamPresets};

// A window of the X server the tests run in, as a host gives its editor a parent.
class HostWindow
{
public:
    HostWindow()
    {
        display = XOpenDisplay(nullptr);
        if (display) {
            window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kEditorWidth,
                                         kEditorHeight, 0, 0, 0);
            // The editor's own connection looks the window up on the server.
            XSync(display, False);
        }
    }
    ~HostWindow()
    {
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    bool valid() const { return display != nullptr; }
    void* parent() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

private:
    Display* display = nullptr;
    Window window = 0;
};

} // namespace

TEST(BundleEditor, TheBundleBuildsItsFaceplateFromItsOwnResources)
{
    auto module = vlk::test::loadBundle();
    ASSERT_TRUE(module);
    vlk::host::ClassInfo info;
    std::string error;
    ASSERT_TRUE(module->findClass("Vellicor", info, error)) << error;
    auto plugin = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(plugin) << error;

    EXPECT_EQ(plugin->controller()->createView("Editor"), nullptr);
    IPlugView* view = plugin->controller()->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    // The size is the template's in the bundle's own description file.
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), kEditorWidth);
    EXPECT_EQ(size.getHeight(), kEditorHeight);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);

    // Attaching builds the views; it fails when the description, its template or its views
    // cannot be made from the bundle's resources. The host's frame offers its run loop.
    HostWindow window;
    ASSERT_TRUE(window.valid()) << "the editor tests run in an X server (xvfb-run)";
    PollPlugFrame host;
    view->setFrame(&host);
    EXPECT_EQ(view->attached(window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
    view->release();
}

namespace {

// The bundle's code, linked into the test, with the bundle's resources: the editor a host
// opens, built offscreen, and the amplifier behind it.
class FaceplateEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setResourcePath(kResources);
        amp = new CVellicorClean();
        processor = new Processor(amp);
        ASSERT_EQ(processor->initialize(nullptr), kResultOk);
        processor->setComponentHandler(&handler);
        view = processor->createView(ViewType::kEditor);
        editor = dynamic_cast<VST3Editor*>(view);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->open(nullptr));
        frame = editor->getFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        if (editor && editor->getFrame())
            editor->close();
        if (view)
            view->release();
        processor->setComponentHandler(nullptr);
        processor->terminate();
        processor->release();
    }

    std::vector<CControl*> controls() const
    {
        std::vector<CControl*> out;
        std::vector<CView*> pending = {frame};
        while (!pending.empty()) {
            CView* v = pending.back();
            pending.pop_back();
            if (auto* c = dynamic_cast<CControl*>(v))
                out.push_back(c);
            if (auto* container = dynamic_cast<CViewContainer*>(v))
                for (int32_t i = 0; i < container->getNbViews(); ++i)
                    pending.push_back(container->getView(i));
        }
        return out;
    }

    // The control the mouse edits a parameter with (not its read-out).
    CControl* editable(ParamID id) const
    {
        for (CControl* c : controls())
            if (c->getTag() == static_cast<int32_t>(id) && !dynamic_cast<CParamDisplay*>(c))
                return c;
        return nullptr;
    }

    CTextLabel* readout(ParamID id) const
    {
        for (CControl* c : controls())
            if (c->getTag() == static_cast<int32_t>(id))
                if (auto* label = dynamic_cast<CTextLabel*>(c))
                    return label;
        return nullptr;
    }

    std::string displayText(ParamID id) const
    {
        String128 text = {};
        processor->getParamStringByValue(id, processor->getParamNormalized(id), text);
        std::string ascii;
        for (int i = 0; text[i]; ++i)
            ascii.push_back(static_cast<char>(text[i]));
        return ascii;
    }

    // A press at the control's centre, a move up by `up` pixels and the release there.
    std::vector<std::string> drag(CControl* c, double up)
    {
        handler.calls.clear();
        CPoint p = c->getViewSize().getCenter();
        frame->onMouseDown(p, CButtonState(kLButton));
        p.y -= up;
        frame->onMouseMoved(p, CButtonState(kLButton));
        frame->onMouseUp(p, CButtonState(kLButton));
        return handler.calls;
    }

    // Hands the host's last edit of a parameter to the amplifier, as the host's next process
    // call does.
    void deliver(ParamID id, ParamValue value)
    {
        vlk::test::Changes changes;
        changes.queues.emplace_back(id, std::vector<std::pair<int32, double>>{{0, value}});
        ProcessData data{};
        data.inputParameterChanges = &changes;
        ASSERT_EQ(processor->process(data), kResultOk);
    }

    double pointerAngle(ParamID id, ParamValue value, double start, double sweep);

    vlk::test::RecordingHandler handler;
    CVellicorClean* amp = nullptr; // owned by the processor
    Processor* processor = nullptr;
    IPlugView* view = nullptr;
    VST3Editor* editor = nullptr;
    CFrame* frame = nullptr;
};

} // namespace

TEST_F(FaceplateEditor, EveryControlIsBoundToItsParameterAndShowsItsValue)
{
    EXPECT_EQ(frame->getWidth(), kEditorWidth);
    EXPECT_EQ(frame->getHeight(), kEditorHeight);
    for (ParamID id : kShown) {
        SCOPED_TRACE(id);
        CControl* c = editable(id);
        ASSERT_NE(c, nullptr);
        ParameterChangeListener* listener = editor->getParameterChangeListener(c->getTag());
        ASSERT_NE(listener, nullptr);
        ASSERT_NE(listener->getParameter(), nullptr);
        EXPECT_EQ(listener->getParameterID(), id);
        EXPECT_TRUE(listener->containsControl(c));
        EXPECT_EQ(c->getListener(), editor);
        EXPECT_FLOAT_EQ(c->getValueNormalized(),
                        static_cast<float>(processor->getParamNormalized(id)));
        if (CTextLabel* label = readout(id)) {
            EXPECT_TRUE(listener->containsControl(label));
            EXPECT_EQ(std::string(label->getText()), displayText(id));
        }
    }
    // The factory preset as the read-outs show it.
    EXPECT_EQ(std::string(readout(1)->getText()), "30.00");
    EXPECT_EQ(std::string(readout(17)->getText()), "Cab1");
    EXPECT_EQ(std::string(readout(11)->getText()), "1");
}

TEST_F(FaceplateEditor, EveryControlEditsItsParameter)
{
    for (ParamID id : kShown) {
        if (id == Vodu2VST3::kParamPresets)
            continue; // below
        SCOPED_TRACE(id);
        CControl* c = editable(id);
        ASSERT_NE(c, nullptr);
        const ParamValue before = processor->getParamNormalized(id);
        // A knob is dragged by 30 of its 200 pixels, down when it stands high; a switch clicked.
        const bool knob = dynamic_cast<CKnob*>(c) != nullptr;
        const double up = knob ? (before < 0.5 ? 30 : -30) : 0;
        const std::vector<std::string> calls = drag(c, up);
        const ParamValue after = processor->getParamNormalized(id);
        EXPECT_NE(after, before);
        if (!knob) {
            EXPECT_EQ(after, 1.0 - before); // switches toggle between the two ends
        }

        const std::string tag = std::to_string(id);
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front(), "begin " + tag);
        EXPECT_EQ(calls.back(), "end " + tag);
        EXPECT_EQ(calls[calls.size() - 2], "perform " + tag + " " + vlk::test::fixed3(after));
        for (size_t i = 1; i + 1 < calls.size(); ++i)
            EXPECT_EQ(calls[i].rfind("perform " + tag + " ", 0), 0u) << calls[i];
        if (CTextLabel* label = readout(id)) {
            EXPECT_EQ(std::string(label->getText()), displayText(id));
        }
    }
}

TEST_F(FaceplateEditor, TheFactoryButtonLoadsTheFactoryPreset)
{
    drag(editable(0), 60); // Gain Clean away from its preset value
    drag(editable(17), 60); // another cabinet
    ASSERT_GT(processor->getParamNormalized(0), 0.2);

    const std::vector<std::string> calls = drag(editable(Vodu2VST3::kParamPresets), 0);
    const std::string tag = std::to_string(Vodu2VST3::kParamPresets);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "begin " + tag);
    EXPECT_EQ(calls.back(), "end " + tag);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "perform " + tag + " 0.000"), calls.end());
    // The host hears every value the preset sets, changed or not, each as an edit framed like a
    // knob turn; a request to re-read them all would come from inside the program change.
    std::vector<ParamID> preset(18);
    std::iota(preset.begin(), preset.end(), 0u);
    preset.insert(preset.end(), {Vodu2VST3::kParamJoystickX, Vodu2VST3::kParamJoystickY});
    for (ParamID id : preset) {
        const std::string t = std::to_string(id);
        const std::vector<std::string> edit = {
            "begin " + t, "perform " + t + " " + vlk::test::fixed3(processor->getParamNormalized(id)),
            "end " + t};
        EXPECT_NE(std::search(calls.begin(), calls.end(), edit.begin(), edit.end()), calls.end())
            << "parameter " << id;
    }
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("restart", 0) == 0; }),
              0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "perform 0 " + vlk::test::fixed3(0.1)),
              calls.end());

    EXPECT_FLOAT_EQ(static_cast<float>(processor->getParamNormalized(0)), 0.1f); // 1 of 0..10
    EXPECT_EQ(std::string(readout(0)->getText()), "1.00");
    EXPECT_EQ(std::string(readout(17)->getText()), "Cab1");
    EXPECT_FLOAT_EQ(editable(0)->getValueNormalized(), 0.1f);
}

// Whatever value a host's automation leaves on the bypass, its lamp shows the state the
// amplifier takes from it, and a click on the footswitch goes to the other state.
TEST_F(FaceplateEditor, TheBypassSwitchShowsTheStateTheValueSwitchesTo)
{
    CControl* bypass = editable(Vodu2VST3::kParamBypass);
    ASSERT_NE(bypass, nullptr);
    for (double v : {0.3, 0.7, 0.4999, 0.5, 1e-6, 1.0}) {
        SCOPED_TRACE(v);
        const bool on = v >= 0.5;
        processor->setParamNormalized(Vodu2VST3::kParamBypass, v);
        EXPECT_EQ(bypass->getValue() == bypass->getMax(), on); // the lamp's frame
        const std::vector<std::string> calls = drag(bypass, 0);
        const std::string performed = "perform 2056 " + vlk::test::fixed3(on ? 0.0 : 1.0);
        EXPECT_NE(std::find(calls.begin(), calls.end(), performed), calls.end());
        EXPECT_EQ(processor->getParamNormalized(Vodu2VST3::kParamBypass), on ? 0.0 : 1.0);
    }
}

TEST_F(FaceplateEditor, TheCabinetSelectorSendsOnlyTheListsPositions)
{
    // Drags of any length and the wheel send the host only the list's own values, k / 5; the
    // knob, its read-out and the amplifier agree on the cabinet wherever it lands.
    const char* names[] = {"NoCab", "Cab1", "Cab2", "Cab3", "Cab4", "Cab5"};
    const std::vector<std::string> steps = {"0.000", "0.200", "0.400", "0.600", "0.800", "1.000"};
    CControl* selector = editable(17);
    ASSERT_NE(selector, nullptr);
    const auto check = [&](const std::vector<std::string>& calls) {
        for (const std::string& call : calls)
            if (call.rfind("perform 17 ", 0) == 0) {
                EXPECT_NE(std::find(steps.begin(), steps.end(), call.substr(11)), steps.end())
                    << call;
            }
        const ParamValue sent = processor->getParamNormalized(17);
        const int shown = static_cast<int>(std::lround(sent * 5));
        EXPECT_EQ(sent, shown / 5.0);
        deliver(17, sent);
        EXPECT_EQ(selector->getValue(), static_cast<float>(shown)); // the knob on a position
        ASSERT_TRUE(shown >= 0 && shown <= 5) << sent;
        EXPECT_EQ(std::string(readout(17)->getText()), names[shown]);
        EXPECT_EQ(amp->m_uMyHp, static_cast<unsigned>(shown));
    };
    for (double up : {10.0, 20.0, 33.0, 50.0, 66.0, 96.0, 130.0, 160.0, -40.0}) {
        SCOPED_TRACE(up);
        check(drag(selector, up));
        check(drag(selector, -up)); // back towards where it was
    }

    // A drag that stays nearest the current position sends nothing and leaves the knob on it.
    handler.calls.clear();
    const ParamValue before = processor->getParamNormalized(17);
    const std::vector<std::string> small = drag(selector, before < 0.5 ? 12 : -12);
    EXPECT_EQ(std::count_if(small.begin(), small.end(),
                            [](const std::string& c) { return c.rfind("perform", 0) == 0; }),
              0);
    EXPECT_EQ(processor->getParamNormalized(17), before);
    check(small);

    // One notch of the wheel is one position, up and down.
    for (float notch : {1.f, 1.f, -1.f, -1.f, -1.f}) {
        const int from = static_cast<int>(std::lround(processor->getParamNormalized(17) * 5));
        handler.calls.clear();
        frame->onWheel(selector->getViewSize().getCenter(), kMouseWheelAxisY, notch,
                       CButtonState());
        EXPECT_EQ(std::lround(processor->getParamNormalized(17) * 5),
                  std::min(5, std::max(0, from + static_cast<int>(notch))));
        check(handler.calls);
    }
}

// Sets a parameter as a host does and answers the knob's pointer angle, from the frame its
// filmstrip shows.
double FaceplateEditor::pointerAngle(ParamID id, ParamValue value, double start, double sweep)
{
    processor->setParamNormalized(id, value);
    auto* knob = dynamic_cast<CAnimKnob*>(editable(id));
    if (!knob)
        return -1000;
    const int32_t frames = knob->getNumSubPixmaps();
    const CCoord h = knob->getHeightOfOneImage();
    const double frame = filmstripOffset(knob->getValueNormalized(), h, frames) / h;
    return start + sweep * frame / (frames - 1);
}

TEST_F(FaceplateEditor, DialReadoutAndHostShowTheSameNumber)
{
    // Every number printed around a knob, set where the faceplate prints it, is the number the
    // read-out and the host's display show there, and the knob points at it (within one frame
    // of its filmstrip). Named positions are the read-out's and the host's texts.
    for (const facegen::Control& c : facegen::layout().controls) {
        const auto id = static_cast<ParamID>(c.tag);
        SCOPED_TRACE(c.tagName);
        if (c.kind == facegen::Kind::ChickenKnob || c.kind == facegen::Kind::SkirtedKnob) {
            EXPECT_GE(c.scale.size(), 3u); // every continuous knob is numbered
        }
        for (const facegen::Mark& m : c.scale) {
            SCOPED_TRACE(m.value);
            const double angle =
                pointerAngle(id, m.position, facegen::kSweepStart, facegen::kSweep);
            EXPECT_NEAR(angle, facegen::markAngle(m), facegen::kSweep / 60);
            const std::string shown = std::string(readout(id)->getText());
            EXPECT_EQ(shown, displayText(id));
            // The read-out's number, to the decimals it shows, is the printed one.
            const size_t point = shown.find('.');
            const int decimals = point == std::string::npos ? 0 : int(shown.size() - point - 1);
            const double printed = m.numbered ? std::stod(facegen::markText(m.value)) : m.value;
            EXPECT_NEAR(std::stod(shown), printed, 0.5 * std::pow(10.0, -decimals) + 1e-12);
        }
        if (c.kind != facegen::Kind::Selector && c.kind != facegen::Kind::MiniKnob)
            continue;
        const int n = static_cast<int>(c.positions.size());
        for (int p = 0; p < n; ++p) {
            SCOPED_TRACE(c.positions[p]);
            const ParamValue value = static_cast<double>(p) / (n - 1);
            const double angle = pointerAngle(id, value, 0, 1);
            if (c.kind == facegen::Kind::Selector) {
                EXPECT_NEAR(facegen::stepAngle(c, p),
                            facegen::kSelectorStart + facegen::kSelectorSweep * angle, 1e-9);
            } else {
                EXPECT_EQ(std::lround(angle * 6 + 1) / 2, p); // frame f shows position (f + 1) / 2
            }
            EXPECT_EQ(std::string(readout(id)->getText()), c.positions[p]);
            EXPECT_EQ(displayText(id), c.positions[p]);
        }
    }
}

TEST_F(FaceplateEditor, TheReverbLevelReadsEveryStepOfADrag)
{
    // 0 to 0.03 over 200 pixels: each pixel is 0.00015, and 0.004 is clearly audible.
    processor->setParamNormalized(14, 0.004 / 0.03);
    EXPECT_EQ(std::string(readout(14)->getText()), "0.0040");
    EXPECT_EQ(displayText(14), "0.0040");
    processor->setParamNormalized(14, 0);
    std::string last = std::string(readout(14)->getText());
    for (int i = 0; i < 5; ++i) {
        drag(editable(14), 2);
        const std::string now = std::string(readout(14)->getText());
        EXPECT_NE(now, last);
        EXPECT_EQ(now, displayText(14));
        last = now;
    }
}
