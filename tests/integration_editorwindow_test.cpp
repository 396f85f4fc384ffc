// The built bundle's editor in a real window: vst3host --editor in a private X server, driven
// with a real mouse (xdotool), its edits read from the host's output as they arrive; its timer,
// its picture against the offscreen render, the VST 2 entry's editor, and open/close cycles.
#include "gui_x11_support.h"
#include "integration_support.h"

#include "vst3/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest-spi.h>

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vlk;
using namespace Steinberg;

namespace {

const std::string kHost = std::string(VLK_BINARY_DIR) + "/tools/vst3host/vst3host";
const std::string kUirender = std::string(VLK_BINARY_DIR) + "/tools/uirender/uirender";
const std::string kBundle = VLK_BUNDLE_DIR;

// vst3host (or another host program) running with its standard output (and, when asked, its
// standard error) read line by line as it comes.
class HostProcess {
public:
    explicit HostProcess(const std::vector<std::string>& args, bool withStderr = false,
                         const std::string& program = kHost)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (const std::string& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        if (withStderr)
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
    }
    ~HostProcess()
    {
        finish();
        if (out >= 0)
            close(out);
    }

    // Waits until a line starting with `prefix` has come; the whole line, or "" once the host
    // has ended without printing it or after `seconds`.
    std::string waitForLine(const std::string& prefix, double seconds = vlktest::kHangSeconds)
    {
        std::string found;
        vlktest::waitFor(
            [&] {
                for (const std::string& l : lines)
                    if (l.rfind(prefix, 0) == 0) {
                        found = l;
                        return true;
                    }
                return pid <= 0;
            },
            seconds,
            [this] {
                read(20);
                reap();
            });
        return found;
    }
    const std::vector<std::string>& output() const { return lines; }
    // What the host has printed, a line each, for failure messages.
    std::string transcript() const
    {
        std::string all = "\nthe host printed:";
        for (const std::string& l : lines)
            all += "\n  " + l;
        if (!partial.empty())
            all += "\n  " + partial;
        return all;
    }
    void clearOutput() { lines.clear(); }

    // Ends the host as a user would (SIGTERM) unless it ended by itself; its exit status.
    int finish()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            status = waitExit();
        }
        return status;
    }
    // Waits for the host to end by itself; its exit status. A host still running after
    // `seconds` (kHangSeconds unless told) fails the test and is killed (status -1).
    int waitExit(double seconds = vlktest::kHangSeconds)
    {
        if (!waitEnd(seconds))
            ADD_FAILURE() << "the host did not end within " << seconds << " s" << transcript();
        return status;
    }
    // Waits at most `seconds` for the host to end by itself; true when it did. Otherwise the
    // host is killed and reaped (status -1) and the answer is false.
    bool waitEnd(double seconds)
    {
        if (vlktest::waitFor([this] { return reap(); }, seconds, [this] { read(20); }))
            return true;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
        read(0);
        status = -1;
        return false;
    }
    bool running() const { return pid > 0; }
    // Whether the host has ended, without waiting.
    bool ended()
    {
        read(0);
        return reap();
    }

private:
    // Takes the host's exit status and the rest of its output once it has ended; true when it
    // has.
    bool reap()
    {
        if (pid <= 0)
            return true;
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) != pid)
            return false;
        pid = 0;
        read(0);
        status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        return true;
    }
    void read(int timeoutMs)
    {
        pollfd p{out, POLLIN, 0};
        while (out >= 0 && poll(&p, 1, timeoutMs) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(out, buffer, sizeof(buffer));
            if (n <= 0)
                return;
            partial.append(buffer, static_cast<size_t>(n));
            for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
                lines.push_back(partial.substr(0, nl));
                partial.erase(0, nl + 1);
            }
            timeoutMs = 0;
        }
    }

    pid_t pid = 0;
    int out = -1;
    int status = -1;
    std::string partial;
    std::vector<std::string> lines;
};

struct Edit {
    std::string kind;
    int id = -1;
    double value = 0;
};

std::vector<Edit> editsIn(const std::vector<std::string>& lines)
{
    std::vector<Edit> edits;
    for (const std::string& l : lines) {
        std::istringstream in(l);
        Edit e;
        if (in >> e.kind >> e.id && (e.kind == "beginEdit" || e.kind == "performEdit" || e.kind == "endEdit")) {
            in >> e.value;
            edits.push_back(e);
        }
    }
    return edits;
}

// A PNG as 0xRRGGBB pixels; empty when it cannot be read.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height)
{
    std::vector<uint32_t> pixels;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(s);
        height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t p;
                std::memcpy(&p, data + y * stride + x * 4, 4);
                pixels.push_back(p & 0xffffff);
            }
    }
    cairo_surface_destroy(s);
    return pixels;
}

// The share of pixels that differ by more than `tolerance` in a channel; 1 when the sizes differ.
double differingShare(const std::string& a, const std::string& b, int tolerance)
{
    int wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<uint32_t> pa = readPng(a, wa, ha);
    const std::vector<uint32_t> pb = readPng(b, wb, hb);
    if (pa.empty() || wa != wb || ha != hb)
        return 1.0;
    size_t off = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        off += vlktest::channelDifference(pa[i], pb[i]) > tolerance;
    return static_cast<double>(off) / static_cast<double>(pa.size());
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()); }

    // The host with the editor open (its window at the screen's top left).
    std::unique_ptr<HostProcess> openEditor(std::vector<std::string> args)
    {
        args.push_back(kBundle);
        auto host = std::make_unique<HostProcess>(args);
        EXPECT_NE(host->waitForLine("editor: window"), "") << "the editor did not open";
        return host;
    }
    double initialValue(Vst::ParamID id)
    {
        auto module = test::loadBundle();
        if (!module)
            return -1;
        std::string error;
        host::ClassInfo info;
        EXPECT_TRUE(module->findClass("Vellicor", info, error));
        auto plugin = host::Plugin::create(*module, info, error);
        return plugin ? plugin->controller()->getParamNormalized(id) : -1;
    }
    std::string temporary(const std::string& name)
    {
        return ::testing::TempDir() + "vlk_editor_" + std::to_string(getpid()) + "_" + name;
    }
    // A bundle holding a copy of the built module and nothing else, in the fresh temporary
    // folder `name`; answers the bundle's path.
    std::filesystem::path bareBundle(const std::string& name)
    {
        namespace fs = std::filesystem;
        const fs::path folder = temporary(name);
        fs::remove_all(folder);
        const fs::path bundle = folder / "Vellicor.vst3";
        fs::create_directories(bundle / "Contents/x86_64-linux");
        fs::copy_file(fs::path(kBundle) / "Contents/x86_64-linux/Vellicor.so",
                      bundle / "Contents/x86_64-linux/Vellicor.so");
        return bundle;
    }

    vlktest::PrivateXServer server;
};

// A knob dragged up, then down: one framed edit each, its value moved the drag's way.
void dragKnob(HostProcess& host, int gainId, double before)
{
    int x = 0, y = 0;
    ASSERT_TRUE(test::viewCentre("CAnimKnob", "Gain Clean", x, y));
    host.clearOutput();
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y),
                                  "mousedown", "1"}));
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y - 40)}));
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
    ASSERT_NE(host.waitForLine("endEdit"), "");
    std::vector<Edit> up = editsIn(host.output());
    ASSERT_GE(up.size(), 3u);
    EXPECT_EQ(up.front().kind, "beginEdit");
    EXPECT_EQ(up.back().kind, "endEdit");
    for (const Edit& e : up)
        EXPECT_EQ(e.id, gainId) << e.kind;
    const double raised = up[up.size() - 2].value;
    // The knobs are linear: 200 pixels for the whole range.
    EXPECT_NEAR(raised, std::min(1.0, before + 40.0 / 200.0), 2e-6);

    host.clearOutput();
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y),
                                  "mousedown", "1"}));
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y + 20)}));
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
    ASSERT_NE(host.waitForLine("endEdit"), "");
    std::vector<Edit> down = editsIn(host.output());
    ASSERT_GE(down.size(), 3u);
    EXPECT_LT(down[down.size() - 2].value, raised);
}

// vst3host's two ways in: the VST 3 entry, and the VST 2 entry (--vst2).
const std::vector<std::string> kEntries = {"", "--vst2"};

// The editor through `entry`, for two timer ticks.
std::vector<std::string> editorArgs(const std::string& entry, const std::string& module)
{
    std::vector<std::string> args{"--editor", "--ticks", "2", module};
    if (!entry.empty())
        args.insert(args.begin(), entry);
    return args;
}

// The host's window named by its "editor: window 0x..." line; 0 when the line names none.
xcb_window_t hostWindowOf(const std::string& line)
{
    unsigned id = 0;
    return std::sscanf(line.c_str(), "editor: window 0x%x", &id) == 1 ? id : 0;
}

// XEmbed messages (the second value of an _XEMBED client message).
enum : uint32_t { kXEmbedEmbeddedNotify = 0, kXEmbedWindowActivate = 1,
                  kXEmbedWindowDeactivate = 2, kXEmbedFocusIn = 4, kXEmbedFocusOut = 5 };
// XEMBED_FOCUS_FIRST, the detail of a focus-in that enters the client from the start.
constexpr uint32_t kXEmbedFocusFirst = 1;

} // namespace

TEST_F(EditorWindow, AKnobDraggedWithTheMouseEditsItsParameterThatWay)
{
    const double before = initialValue(0);
    auto host = openEditor({"--editor"});
    dragKnob(*host, 0, before);
    EXPECT_EQ(host->finish(), 0);
}

TEST_F(EditorWindow, ASwitchClickedTogglesItsParameter)
{
    int x = 0, y = 0;
    ASSERT_TRUE(test::viewCentre("COnOffButton", "channel switch", x, y));
    auto host = openEditor({"--editor"});
    std::vector<double> values;
    // The pointer goes there once (a --sync move to where it already is would wait in vain).
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    for (int click = 0; click < 2; ++click) {
        host->clearOutput();
        ASSERT_TRUE(vlktest::xdotool({"click", "1"}));
        ASSERT_NE(host->waitForLine("endEdit"), "");
        const std::vector<Edit> edits = editsIn(host->output());
        ASSERT_EQ(edits.size(), 3u);
        EXPECT_EQ(edits[1].kind, "performEdit");
        EXPECT_EQ(edits[1].id, 10);
        values.push_back(edits[1].value);
    }
    EXPECT_EQ(std::abs(values[0] - values[1]), 1.0); // on, then off again (or the other way)
    EXPECT_EQ(host->finish(), 0);
}

// A host that does not end when a test waits for its end does not hang the test: the wait
// gives up at its bound, fails the test and ends the host. The host here ends by itself only
// after the longest wait the tests allow, so that a wait without its bound returns with the
// host's own exit status and no failure, and this test fails in its place.
TEST_F(EditorWindow, AWaitForTheHostsEndGivesUp)
{
    const std::string lifetime = std::to_string(vlktest::kHangSeconds);
    HostProcess host({"--editor", "--seconds", lifetime, kBundle});
    ASSERT_NE(host.waitForLine("editor: window"), "") << host.transcript();
    int status = 0;
    EXPECT_NONFATAL_FAILURE(status = host.waitExit(0.5), "the host did not end within 0.5 s");
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(host.running());
    EXPECT_EQ(host.finish(), -1);
}

// Judged from the host's run loop, not from a count over the wall clock, which a busy machine
// stretches: the editor keeps one timer there, registered at 50 ms, and the host's clock never
// saw its ticks come closer together than that on average.
TEST_F(EditorWindow, TheTimerTicksEveryFiftyMilliseconds)
{
    HostProcess host({"--editor", "--ticks", "5", kBundle});
    EXPECT_EQ(host.waitExit(), 0);
    std::vector<std::string> timers;
    for (const std::string& l : host.output())
        if (l.rfind("editor: timer of", 0) == 0)
            timers.push_back(l);
    ASSERT_EQ(timers.size(), 1u);
    long long period = 0;
    unsigned long long ticks = 0;
    double apart = 0;
    ASSERT_EQ(std::sscanf(timers[0].c_str(), "editor: timer of %lld ms: %llu ticks, %lf ms", &period,
                          &ticks, &apart),
              3)
        << timers[0];
    EXPECT_EQ(period, 50);
    EXPECT_EQ(ticks, 5u);
    EXPECT_GE(apart, 50.0);
}

TEST_F(EditorWindow, TheWindowShowsWhatTheOffscreenRenderDraws)
{
    const std::string shot = temporary("shot.png");
    const std::string offscreen = temporary("offscreen.png");
    HostProcess host({"--editor", "--screenshot", shot, "--ticks", "4", kBundle});
    ASSERT_EQ(host.waitExit(), 0);
    ASSERT_EQ(vlktest::runProgram({kUirender, "--editor", kBundle, offscreen}), 0);
    EXPECT_LT(differingShare(shot, offscreen, 4), 0.001);

    // The VST 2 entry shows the same editor.
    const std::string shot2 = temporary("shot2.png");
    HostProcess vst2({"--vst2", "--editor", "--screenshot", shot2, "--ticks", "10", kBundle});
    ASSERT_EQ(vst2.waitExit(), 0);
    EXPECT_LT(differingShare(shot2, offscreen, 4), 0.001);
    for (const std::string& f : {shot, offscreen, shot2})
        std::remove(f.c_str());
}

TEST_F(EditorWindow, TheVst2EntrysEditorTakesTheMouseToo)
{
    const double before = initialValue(0);
    auto host = openEditor({"--vst2", "--editor"});
    dragKnob(*host, 0, before);
    EXPECT_EQ(host->finish(), 0);
}

// Through either entry the editor's window is an XEmbed client from the start: it carries its
// XEmbed information (version 0; no flags, as it maps itself), and what an embedder sends it
// (embedded notify, window activation, focus in and out) leaves it editing as before, with the
// keyboard left to the host.
TEST_F(EditorWindow, TheWindowIsAnXEmbedClientAndTakesTheEmbeddersMessages)
{
    const double before = initialValue(0);
    vlktest::XProbe probe;
    ASSERT_TRUE(probe.ok());
    const xcb_atom_t info = probe.atom("_XEMBED_INFO");
    const xcb_atom_t xembed = probe.atom("_XEMBED");
    for (const std::string& entry : kEntries) {
        std::vector<std::string> args{"--editor"};
        if (!entry.empty())
            args.insert(args.begin(), entry);
        args.push_back(kBundle);
        HostProcess host(args);
        const xcb_window_t parent = hostWindowOf(host.waitForLine("editor: window"));
        ASSERT_NE(parent, 0u) << entry << host.transcript();
        const std::vector<xcb_window_t> children = probe.children(parent);
        ASSERT_EQ(children.size(), 1u) << entry;
        const xcb_window_t window = children[0];

        xcb_atom_t type = XCB_ATOM_NONE;
        std::vector<uint32_t> values;
        ASSERT_TRUE(probe.property32(window, info, type, values))
            << entry << ": the window has no _XEMBED_INFO of 32-bit values";
        EXPECT_EQ(type, info) << entry;
        EXPECT_EQ(values, (std::vector<uint32_t>{0, 0})) << entry << ": version, flags";

        // What an embedder sends as it embeds the window (the SDK's editor host sends the first
        // three), then as its own window loses the focus and gets it back: time, message, detail
        // and data each.
        const std::vector<std::vector<uint32_t>> messages = {
            {XCB_CURRENT_TIME, kXEmbedEmbeddedNotify, 0, parent, 0},
            {XCB_CURRENT_TIME, kXEmbedWindowActivate, 0, 0, 0},
            {XCB_CURRENT_TIME, kXEmbedFocusIn, kXEmbedFocusFirst, 0, 0},
            {XCB_CURRENT_TIME, kXEmbedFocusOut, 0, 0, 0},
            {XCB_CURRENT_TIME, kXEmbedWindowDeactivate, 0, 0, 0},
            {XCB_CURRENT_TIME, kXEmbedWindowActivate, 0, 0, 0},
            {XCB_CURRENT_TIME, kXEmbedFocusIn, kXEmbedFocusFirst, 0, 0}};
        for (const std::vector<uint32_t>& m : messages)
            probe.sendMessage(window, xembed, m);
        // The drag's events come after the messages: its edits show they were taken.
        dragKnob(host, 0, before);
        EXPECT_NE(probe.focus(), window) << entry << ": the editor took the keyboard";
        EXPECT_EQ(host.finish(), 0) << entry;
    }
}

// The VST 3 SDK's example editor host (from the tools beside the clone) reads the editor window's
// XEmbed information as it learns of the window, and ends at once (status 255) when there is
// none. With the editor's window there, the host's own window is closed as a window manager
// closes it: the host takes the creation of the editor's window before the close, so an ordinary
// end shows that it kept the editor.
TEST_F(EditorWindow, TheSdksEditorHostKeepsTheEditorUntilItsWindowIsClosed)
{
#ifdef VLK_SANITIZE
    GTEST_SKIP() << "the editor host is not built with the sanitizers the bundle needs";
#endif
    const std::string editorHost =
        std::string(VLK_SOURCE_DIR) + "/../shared/tools/vst3-editorhost/editorhost";
    if (access(editorHost.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << editorHost;
    vlktest::XProbe probe;
    ASSERT_TRUE(probe.ok());
    // The host looks the XEmbed atoms up without making them; this server never resets, so they
    // stay once made here.
    probe.atom("_XEMBED_INFO");
    probe.atom("_XEMBED");
    HostProcess host({"--componentHandler", kBundle}, true, editorHost);
    // The host's top-level window, its window for the plug-in, and the editor's window in that.
    xcb_window_t top = 0;
    const auto editorWindowIsThere = [&] {
        for (xcb_window_t t : probe.children(probe.root()))
            for (xcb_window_t p : probe.children(t))
                if (!probe.children(p).empty()) {
                    top = t;
                    return true;
                }
        return false;
    };
    vlktest::waitFor([&] { return editorWindowIsThere() || host.ended(); }, vlktest::kHangSeconds);
    ASSERT_NE(top, 0u) << "no editor window" << host.transcript();
    probe.sendMessage(top, probe.atom("WM_PROTOCOLS"), {probe.atom("WM_DELETE_WINDOW"), 0});
    EXPECT_EQ(host.waitExit(), 0) << host.transcript();
}

TEST_F(EditorWindow, AHundredOpenCloseCyclesLeaveNoWindowsTimersOrHandlers)
{
    auto module = test::loadBundle();
    ASSERT_TRUE(module);
    std::string error;
    host::ClassInfo info;
    ASSERT_TRUE(module->findClass("Vellicor", info, error));
    auto plugin = host::Plugin::create(*module, info, error);
    ASSERT_TRUE(plugin);
    vlktest::XProbe probe;
    const xcb_window_t parent = probe.createWindow(0, 0, 1100, 500);
    PollPlugFrame frame;
    const auto cycle = [&] {
        IPlugView* view = plugin->controller()->createView(Vst::ViewType::kEditor);
        if (!view)
            return false;
        view->setFrame(&frame);
        const bool attached = view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                                             kPlatformTypeX11EmbedWindowID) == kResultTrue;
        frame.runOnce(0);
        view->removed();
        view->setFrame(nullptr);
        view->release();
        return attached;
    };
    // The first cycle loads what stays loaded (fonts, bitmaps' files, the keyboard map).
    ASSERT_TRUE(cycle());
    const int descriptors = vlktest::openDescriptorCount();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(cycle()) << "cycle " << i;
    EXPECT_EQ(frame.eventHandlerCount(), 0u);
    EXPECT_EQ(frame.timerCount(), 0u);
    EXPECT_TRUE(probe.childless(parent));
    EXPECT_EQ(vlktest::openDescriptorCount(), descriptors);
}

// A VST 2 host finds the module through a link to the .so alone in its folder, or through a
// link to the whole bundle; either way the editor takes the bundle's resources.
TEST_F(EditorWindow, TheEditorOpensThroughALinkedModuleFromBothEntries)
{
    namespace fs = std::filesystem;
    const fs::path folder = temporary("linked");
    fs::remove_all(folder);
    fs::create_directories(folder / "bundle");
    const fs::path module = fs::path(kBundle) / "Contents/x86_64-linux/Vellicor.so";
    fs::create_symlink(module, folder / "Vellicor.so");
    fs::create_directory_symlink(kBundle, folder / "bundle/Vellicor.vst3");
    for (const fs::path& path : {folder / "Vellicor.so", folder / "bundle/Vellicor.vst3"})
        for (const std::string& entry : kEntries) {
            HostProcess host(editorArgs(entry, path.string()), true);
            EXPECT_EQ(host.waitExit(), 0) << entry << " " << path << host.transcript();
            EXPECT_NE(host.waitForLine("editor: window"), "")
                << entry << " " << path << host.transcript();
        }
    fs::remove_all(folder);
}

// Without its resources the bundle offers no editor, and says where it looked: the host never
// gets an empty window.
TEST_F(EditorWindow, ABundleWithoutItsResourcesOffersNoEditorAndSaysWhereItLooked)
{
    namespace fs = std::filesystem;
    const fs::path bundle = bareBundle("bare");
    const fs::path folder = bundle.parent_path();
    const std::string resources = fs::canonical(bundle).string() + "/Contents/Resources";
    for (const std::string& entry : kEntries) {
        HostProcess host(editorArgs(entry, bundle.string()), true);
        EXPECT_NE(host.waitExit(), 0) << entry;
        int said = 0;
        for (const std::string& line : host.output()) {
            EXPECT_EQ(line.rfind("editor: window", 0), std::string::npos) << entry;
            said += line.rfind("Vellicor: no editor:", 0) == 0 &&
                    line.find(resources) != std::string::npos;
        }
        EXPECT_EQ(said, 1) << entry;
    }
    fs::remove_all(folder);
}

// A module whose file has gone from the path the host loaded it by (replaced or removed since)
// takes its resources beside that path, and names that folder when they are missing.
TEST_F(EditorWindow, AModuleGoneFromItsPathLooksBesideThePathItWasLoadedBy)
{
    namespace fs = std::filesystem;
    const fs::path bundle = bareBundle("gone");
    const fs::path folder = bundle.parent_path();
    const fs::path so = bundle / "Contents/x86_64-linux/Vellicor.so";
    std::string error;
    auto module = host::Module::load(bundle.string(), error);
    ASSERT_TRUE(module) << error;
    fs::remove(so);
    host::ClassInfo info;
    ASSERT_TRUE(module->findClass("Vellicor", info, error)) << error;
    auto plugin = host::Plugin::create(*module, info, error);
    ASSERT_TRUE(plugin) << error;

    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->controller()->createView(Vst::ViewType::kEditor), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("folder " + (bundle / "Contents/Resources").string() + "\n"),
              std::string::npos)
        << said;

    fs::create_directory_symlink(fs::path(kBundle) / "Contents/Resources",
                                 bundle / "Contents/Resources");
    IPlugView* view = plugin->controller()->createView(Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    if (view)
        view->release();
    plugin.reset();
    module.reset();
    fs::remove_all(folder);
}

// A host that loads the module by a path relative to its directory and then changes directory
// (to one where that path leads nowhere) still gets the editor: the module found its resources
// as it loaded.
TEST_F(EditorWindow, AModuleLoadedByARelativePathFindsItsResourcesAfterAChangeOfDirectory)
{
    namespace fs = std::filesystem;
    const fs::path bundle = bareBundle("relative");
    const fs::path folder = bundle.parent_path();
    fs::create_directory_symlink(fs::path(kBundle) / "Contents/Resources",
                                 bundle / "Contents/Resources");
    fs::create_directory(folder / "elsewhere");
    struct Directory
    {
        fs::path before = fs::current_path();
        ~Directory() { fs::current_path(before); }
    } restore;

    fs::current_path(folder);
    std::string error;
    auto module = host::Module::load("Vellicor.vst3", error);
    ASSERT_TRUE(module) << error;
    fs::current_path(folder / "elsewhere");
    host::ClassInfo info;
    ASSERT_TRUE(module->findClass("Vellicor", info, error)) << error;
    auto plugin = host::Plugin::create(*module, info, error);
    ASSERT_TRUE(plugin) << error;
    IPlugView* view = plugin->controller()->createView(Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr) << "no editor after the change of directory";
    if (view)
        view->release();
    plugin.reset();
    module.reset();
    fs::current_path(restore.before);
    fs::remove_all(folder);
}

// The faceplate's preset button, clicked after a knob moved, loads the preset through either
// entry: the host hears the knob go back to the preset's value, the joystick point last.
TEST_F(EditorWindow, ThePresetButtonLoadsThePresetThroughBothEntries)
{
    int x = 0, y = 0;
    ASSERT_TRUE(test::viewCentre("CKickButton", "Factory Presets", x, y));
    const double before = initialValue(0);
    for (const std::string& entry : kEntries) {
        SCOPED_TRACE(entry.empty() ? "VST 3" : entry);
        std::vector<std::string> args{"--editor"};
        if (!entry.empty())
            args.insert(args.begin(), entry);
        auto host = openEditor(args);
        dragKnob(*host, 0, before);
        host->clearOutput();
        ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
        ASSERT_TRUE(vlktest::xdotool({"click", "1"}));
        // The joystick's Y: parameter 0x8006 through VST 3, the twentieth through VST 2.
        ASSERT_NE(host->waitForLine(entry.empty() ? "endEdit 32774" : "endEdit 19"), "")
            << host->transcript();
        const std::vector<Edit> edits = editsIn(host->output());
        const auto gain = std::find_if(edits.begin(), edits.end(), [](const Edit& e) {
            return e.kind == "performEdit" && e.id == 0;
        });
        ASSERT_NE(gain, edits.end());
        EXPECT_NEAR(gain->value, before, 1e-6);
        EXPECT_EQ(host->finish(), 0);
    }
}
