/*
 * Runs a plug-in's editor in a top-level X window that the host opens on its own X connection. It
 * does this for a VST 3 view or a VST 2 effect, until the window is closed, SIGINT or SIGTERM
 * arrives, or a tick or time limit from the options is reached. HostWindow owns the connection and
 * window, turns window-manager events into a closed flag and a user-resize callback, and saves its
 * pixels as a PNG through cairo. For VST 3, runEditor gives the view an EditorFrame whose
 * poll-based run loop watches the window's descriptor and counts timer ticks. For VST 2,
 * runEditorVst2 drives the editor with effEditIdle calls spaced by poll() waits, and edits the
 * plug-in reports are printed one per line.
 */
#include "editorhost.h"

#include "hostlib.h"
#include "vst2host.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/runloop.h"
#include "vst3/uncountedunknown.h"

#include <cairo.h>
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vlk {
namespace host {

// Help lines for the four flags parseEditorOption accepts, kept as an aligned column for printing.
const char* const kEditorUsage =
    "  --editor               open the effect's editor in a window until it is closed; edits\n"
    "                         made in it are printed as they arrive\n"
    "  --screenshot <file>    with --editor: write the window as PNG after --ticks timer ticks\n"
    "                         (default 10) and end\n"
    "  --ticks <n>            with --editor: end after n timer ticks\n"
    "  --seconds <s>          with --editor: end after s seconds\n";

// Returns true with taken false for any other argument, so the caller can try its own options on
// it. --editor takes no value; the other three consume argv[i+1] by advancing i. --ticks truncates
// its number, so "2.7" gives 2 ticks.
bool parseEditorOption(int argc, char** argv, int& i, EditorOptions& o, bool& taken,
                       std::string& error)
{
    const std::string a = argv[i];
    taken = a == "--editor" || a == "--screenshot" || a == "--ticks" || a == "--seconds";
    if (!taken)
        return true;
    if (a == "--editor") {
        o.open = true;
        return true;
    }
    // A value flag as the last argument is reported instead of reading past argc.
    if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
    }
    const std::string v = argv[++i];
    if (a == "--screenshot") {
        o.screenshot = v;
        return true;
    }
    double number = 0.0;
    // parseNumber rejects trailing text and non-finite values; the upper bound keeps the later
    // cast to long in range.
    if (!parseNumber(v, number) || number <= 0.0 || number > 1e9) {
        error = a + " needs a positive number";
        return false;
    }
    if (a == "--ticks")
        o.ticks = static_cast<long>(number);
    else
        o.seconds = number;
    return true;
}

namespace {

// Written only by the signal handler and read by the editor loops; a volatile sig_atomic_t is the
// type a handler may store to.
volatile sig_atomic_t gStopRequested = 0;

void requestStop(int)
{
    gStopRequested = 1;
}

// SIGINT and SIGTERM end the editor loop (poll returns early) instead of the process.
void catchStopSignals()
{
    // Cleared first so a signal from an earlier editor run in this process does not end this one
    // at once.
    gStopRequested = 0;
    // sa_flags stays zero, without SA_RESTART, so a blocked poll returns with EINTR when the
    // signal lands.
    struct sigaction action{};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The format attribute lets the compiler check each call's arguments against its printf format.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    // Flushed after every line so a reader on a pipe sees each edit when it happens, not when the
    // buffer fills.
    std::fflush(stdout);
}

// Blocks for the server's reply; a failed request yields XCB_ATOM_NONE. The reply is heap memory
// from xcb and is freed here, and free of a null reply does nothing.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// The host's top-level window, on an X connection of the host's own.
class HostWindow : public Linux::IEventHandler
{
public:
    // Destroys the window before disconnecting; a window id still 0 (open failed before creating
    // it) is skipped.
    ~HostWindow()
    {
        if (connection) {
            if (window)
                xcb_destroy_window(connection, window);
            xcb_disconnect(connection);
        }
    }

    // Creates a black-backed window on the first screen's root that reports structure events, then
    // names it and registers WM_DELETE_WINDOW. The close button therefore arrives as a client
    // message rather than the window manager cutting the connection. Sizes under 1 are raised to
    // 1, since X refuses zero-sized windows.
    bool open(const std::string& title, int width, int height, std::string& error)
    {
        connection = xcb_connect(nullptr, nullptr);
        if (!connection || xcb_connection_has_error(connection)) {
            error = "cannot open the X display (is DISPLAY set?)";
            return false;
        }
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        w = std::max(width, 1);
        h = std::max(height, 1);
        window = xcb_generate_id(connection);
        const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0,
                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(title.size()), title.data());
        protocols = internAtom(connection, "WM_PROTOCOLS");
        deleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM,
                            32, 1, &deleteWindow);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        return true;
    }

    xcb_window_t id() const { return window; }
    // Descriptor the run loop or idle loop polls; it becomes readable when events wait on the
    // connection.
    int fd() const { return xcb_get_file_descriptor(connection); }
    bool isClosed() const { return closed; }

    // A new size, with the window manager told whether the user may change it.
    void resize(int width, int height, bool resizable)
    {
        w = std::max(width, 1);
        h = std::max(height, 1);
        const uint32_t values[] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        // WM_NORMAL_HINTS: flags (program min and max size), then the fields in their order.
        uint32_t hints[18] = {};
        // A resizable window gets all-zero hints, which clears any earlier limits. A fixed one
        // gets equal minimum (fields 5 and 6) and maximum (fields 7 and 8), so the window manager
        // cannot change its size.
        if (!resizable) {
            hints[0] = 16 | 32;
            hints[5] = hints[7] = static_cast<uint32_t>(w);
            hints[6] = hints[8] = static_cast<uint32_t>(h);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_flush(connection);
    }

    // Called with the new size when the user (the window manager) resized the window.
    std::function<void(int, int)> onUserResize;

    // Called by the run loop when the X descriptor is readable.
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { drain(); }

    // Handles every queued event without blocking. A configure notify with a new size updates w
    // and h before calling onUserResize, so a resize the host requested itself, whose size already
    // matches, calls nothing back. A delete request, a destroy or a broken connection sets closed,
    // which ends the editor loops.
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The high bit marks events another client sent; masking it treats those the same.
            switch (event->response_type & 0x7f) {
            case XCB_CONFIGURE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                if (e->window == window && (e->width != w || e->height != h) && onUserResize) {
                    w = e->width;
                    h = e->height;
                    onUserResize(w, h);
                }
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (e->type == protocols && e->data.data32[0] == deleteWindow)
                    closed = true;
                break;
            }
            case XCB_DESTROY_NOTIFY:
                closed = true;
                break;
            default:
                break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            closed = true;
    }

    // The window's pixels (the editor's child window included) as a PNG file.
    bool screenshot(const std::string& path, std::string& error)
    {
        // The server keeps no pixels of what lies beyond the screen.
        if (w > screen->width_in_pixels || h > screen->height_in_pixels) {
            error = "the window (" + std::to_string(w) + "x" + std::to_string(h) +
                    ") does not fit on the screen for a screenshot";
            return false;
        }
        auto* image = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
            nullptr);
        if (!image) {
            error = "cannot read the window's pixels";
            return false;
        }
        // 24-bit colour in 32-bit pixels is cairo's RGB24 on a little-endian server.
        const uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        bool written = false;
        if (image->depth == 24 && length >= w * h * 4 &&
            xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            // Flushing before writing the data and marking dirty after are cairo's rules for
            // editing an image surface's memory directly.
            cairo_surface_flush(surface);
            unsigned char* pixels = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            // Copied row by row because cairo's stride may exceed w*4, while the X rows are read
            // as packed at w*4 bytes.
            for (int y = 0; y < h; ++y)
                std::memcpy(pixels + y * stride, data + static_cast<size_t>(y) * w * 4,
                            static_cast<size_t>(w) * 4);
            cairo_surface_mark_dirty(surface);
            written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(surface);
            if (!written)
                error = "cannot write " + path;
        } else {
            error = "the window's pixel format is not 24-bit colour";
        }
        std::free(image);
        return written;
    }

    VLK_UNCOUNTED_UNKNOWN(Linux::IEventHandler)

private:
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
    // Last size the host set or the window manager reported; drain compares against it to spot a
    // real user resize.
    int w = 1;
    int h = 1;
    bool closed = false;
};

// The window frame the VST 3 view gets: resizing resizes the host's window, and the run loop.
class EditorFrame : public PollPlugFrame
{
public:
    // Keeps references only: the window and view must outlive the frame, as they do as locals of
    // runEditor.
    EditorFrame(HostWindow& w, IPlugView* v) : window(w), view(v) {}

    // Refuses a call for another view or a size under 1x1 with kInvalidArgument. Otherwise it
    // resizes the host window first, fixed when the view cannot resize, then returns the view's
    // own answer to onSize.
    tresult PLUGIN_API resizeView(IPlugView* v, ViewRect* newSize) override
    {
        if (v != view || !newSize || newSize->getWidth() < 1 || newSize->getHeight() < 1)
            return kInvalidArgument;
        window.resize(newSize->getWidth(), newSize->getHeight(),
                      view->canResize() == kResultTrue);
        return view->onSize(newSize);
    }

private:
    HostWindow& window;
    IPlugView* view;
};

// Prints the controller's edits as they arrive.
class PrintingHandler : public IComponentHandler, public IComponentHandler2
{
public:
    // Ids are printed unsigned with %u; each handler returns kResultOk so the plug-in proceeds
    // with the edit.
    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        printLine("beginEdit %u", id);
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
    {
        printLine("performEdit %u %.6f", id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        printLine("endEdit %u", id);
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        printLine("restartComponent 0x%x", static_cast<unsigned>(flags));
        return kResultOk;
    }
    // setDirty is accepted silently. requestOpenEditor answers kResultFalse, so a plug-in asking
    // for another editor gets none.
    tresult PLUGIN_API setDirty(TBool) override { return kResultOk; }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override
    {
        printLine("startGroupEdit");
        return kResultOk;
    }
    tresult PLUGIN_API finishGroupEdit() override
    {
        printLine("finishGroupEdit");
        return kResultOk;
    }
    // FUnknown's iid is answered with the IComponentHandler base; an unknown iid clears obj and
    // returns kNoInterface.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IComponentHandler)
        QUERY_INTERFACE(iid, obj, IComponentHandler::iid, IComponentHandler)
        QUERY_INTERFACE(iid, obj, IComponentHandler2::iid, IComponentHandler2)
        *obj = nullptr;
        return kNoInterface;
    }
    // Fixed counts: the handler is a stack object in runEditor and is never deleted through
    // release.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

using Clock = std::chrono::steady_clock;
// Bounds a wait for the editor's own work, which only a hung editor takes this long over.
constexpr double kHangSeconds = 30;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether the options end the editor now, after `ticks` ticks.
bool optionsEnd(const EditorOptions& o, uint64_t ticks, Clock::time_point start)
{
    // The tick limit is --ticks when given, otherwise kScreenshotTicks when a screenshot is asked
    // for, otherwise none. --screenshot alone ends at 10 ticks; --ticks 3 with --screenshot ends
    // at 3. A --seconds limit applies alongside, and whichever is reached first ends the run.
    const long tickLimit = o.ticks > 0 ? o.ticks : (o.screenshot.empty() ? 0 : kScreenshotTicks);
    return (tickLimit > 0 && ticks >= static_cast<uint64_t>(tickLimit)) ||
           (o.seconds > 0 && secondsSince(start) >= o.seconds);
}

} // namespace

// The view comes from the controller and viewRef releases it on every return. The window and its
// descriptor's handler are in place before attached, and the handler and frame are set before it
// too. Edits and resize requests made while the editor opens therefore reach them.
bool runEditor(Plugin& plugin, const std::string& title, const EditorOptions& o, std::string& error)
{
    IPlugView* view = plugin.controller()->createView(ViewType::kEditor);
    if (!view) {
        error = "the effect offers no editor";
        return false;
    }
    std::unique_ptr<IPlugView, void (*)(IPlugView*)> viewRef(view, [](IPlugView* v) { v->release(); });
    // Only X11 embedding is offered, since the host's window is an X window.
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the editor does not embed in an X11 window";
        return false;
    }
    ViewRect size;
    view->getSize(&size);
    HostWindow window;
    if (!window.open(title, size.getWidth(), size.getHeight(), error))
        return false;
    const bool resizable = view->canResize() == kResultTrue;
    // open already sized the window; this call adds the size hints, fixing the size when the view
    // cannot resize.
    window.resize(size.getWidth(), size.getHeight(), resizable);
    EditorFrame frame(window, view);
    frame.registerEventHandler(&window, window.fd());
    // A user resize the view accepts is passed on, and checkSizeConstraint may adjust it, with the
    // window following. A refused one, or any resize of a fixed view, falls back to size (captured
    // by reference, so after attached it is the size read below) and the window snaps back.
    // Dragging a fixed 400x300 editor to 500x300 returns it to 400x300.
    window.onUserResize = [&](int width, int height) {
        ViewRect wanted(0, 0, width, height);
        if (!resizable || view->checkSizeConstraint(&wanted) != kResultTrue)
            wanted = size;
        if (wanted.getWidth() != width || wanted.getHeight() != height)
            window.resize(wanted.getWidth(), wanted.getHeight(), resizable);
        view->onSize(&wanted);
    };

    PrintingHandler printer;
    plugin.controller()->setComponentHandler(&printer);
    view->setFrame(&frame);
    // The X window id travels in the pointer argument, which is how the X11 embed platform type
    // carries it.
    if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(window.id())),
                       kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        // On failure the frame and handler are detached again, so the plug-in keeps no pointer to
        // these stack objects.
        view->setFrame(nullptr);
        plugin.controller()->setComponentHandler(nullptr);
        error = "the editor did not open in the window";
        return false;
    }
    // Read again because the view may have chosen another size while attaching.
    view->getSize(&size);
    printLine("editor: window 0x%x, %dx%d", static_cast<unsigned>(window.id()), size.getWidth(),
              size.getHeight());

    catchStopSignals();
    const Clock::time_point start = Clock::now();
    // Each runOnce waits at most 100 ms, so a close, a signal or a time limit is noticed within
    // about that long.
    while (!window.isClosed() && !gStopRequested && !optionsEnd(o, frame.timerTicks(), start))
        frame.runOnce(100);
    bool ok = true;
    if (!o.screenshot.empty() && !window.isClosed()) {
        // The last tick's redraw reaches the window from the editor's next run-loop calls: its
        // one-shot calls (the timers that have not ticked as repeating ones) run first, however
        // long the machine takes over them.
        const Clock::time_point settle = Clock::now();
        while (frame.timerCount() > frame.tickedTimers().size() &&
               secondsSince(settle) < kHangSeconds)
            frame.runOnce(100);
        ok = window.screenshot(o.screenshot, error);
    }
    printLine("editor: %llu timer ticks in %.2f s",
              static_cast<unsigned long long>(frame.timerTicks()), secondsSince(start));
    // Each timer the editor keeps on the run loop: the period it asked for, and the one it got.
    for (const PollRunLoop::TimerRecord& t : frame.tickedTimers())
        printLine("editor: timer of %lld ms: %llu ticks, %.3f ms apart on average",
                  static_cast<long long>(t.interval.count()),
                  static_cast<unsigned long long>(t.ticks),
                  std::chrono::duration<double, std::milli>(t.lastTickAfter).count() /
                      static_cast<double>(t.ticks));

    // Teardown reverses the set-up: the view leaves the window, frame and handler are cleared, and
    // the window's handler leaves the run loop. Anything the editor left registered is then
    // reported.
    view->removed();
    view->setFrame(nullptr);
    plugin.controller()->setComponentHandler(nullptr);
    frame.unregisterEventHandler(&window);
    if (frame.eventHandlerCount() + frame.timerCount() > 0)
        printLine("editor: %zu handlers and %zu timers left on the run loop",
                  frame.eventHandlerCount(), frame.timerCount());
    return ok;
}

// A null rect from effEditGetRect gives 0x0, which open raises to 1x1. The window is fixed-size in
// both resize calls, and the editor changes its size only through kHostSizeWindow.
bool runEditorVst2(Vst2Plugin& plugin, const std::string& title, const EditorOptions& o,
                   std::string& error)
{
    vst_effect* fx = plugin.effect();
    if (!(fx->flags & kEffFlagHasEditor)) {
        error = "the effect offers no editor";
        return false;
    }
    vst_rect* rect = nullptr;
    plugin.dispatch(kEffEditGetRect, 0, 0, &rect);
    int width = rect ? rect->right - rect->left : 0;
    int height = rect ? rect->bottom - rect->top : 0;
    HostWindow window;
    if (!window.open(title, width, height, error))
        return false;
    window.resize(width, height, false);
    // Installed before effEditOpen so callbacks made while the editor opens are handled. It
    // captures the window by reference, so every return after this point clears it. A
    // kHostAutomate value arrives in call.opt.
    plugin.hostHook = [&](const Vst2Plugin::HostCall& call) -> intptr_t {
        switch (call.opcode) {
        case kHostBeginEdit:
            printLine("beginEdit %d", call.index);
            return 1;
        case kHostAutomate:
            printLine("performEdit %d %.6f", call.index, static_cast<double>(call.opt));
            return 1;
        case kHostEndEdit:
            printLine("endEdit %d", call.index);
            return 1;
        case kHostSizeWindow:
            // Width comes in index and height in value, and each must lie in 1..INT16_MAX; other
            // requests return 0 and change nothing.
            if (call.index < 1 || call.value < 1 || call.value > INT16_MAX || call.index > INT16_MAX)
                return 0;
            window.resize(call.index, static_cast<int>(call.value), false);
            return 1;
        default:
            return 0;
        }
    };
    if (plugin.dispatch(kEffEditOpen, 0, 0,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(window.id()))) == 0) {
        plugin.hostHook = nullptr;
        error = "the editor did not open in the window";
        return false;
    }
    // Read again since the editor may size itself on opening; a null rect falls back to the first
    // size.
    plugin.dispatch(kEffEditGetRect, 0, 0, &rect);
    printLine("editor: window 0x%x, %dx%d", static_cast<unsigned>(window.id()),
              rect ? rect->right - rect->left : width, rect ? rect->bottom - rect->top : height);

    // A VST 2 host has no run loop to give: it calls effEditIdle, here every 20 ms, and the
    // editor does its work there.
    catchStopSignals();
    const Clock::time_point start = Clock::now();
    uint64_t idles = 0;
    // Idle calls are at least the idle period apart, window events or not, so that what the
    // editor asked its run loop for within one period is due at the next call.
    Clock::time_point lastIdle = Clock::now();
    // Waits until one idle period has passed since the previous call, polling the X descriptor for
    // the time left, rounded up so a wait never ends early. It drains events as they come, then
    // calls effEditIdle. With 20 ms and 7 ms gone, poll waits up to 13 ms; an event at 5 ms is
    // drained and the loop waits about 8 ms more.
    const auto idle = [&] {
        const Clock::time_point next = lastIdle + std::chrono::milliseconds(kVst2IdleMilliseconds);
        for (Clock::time_point now = Clock::now(); now < next; now = Clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
            pollfd p{window.fd(), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) > 0)
                window.drain();
        }
        plugin.dispatch(kEffEditIdle);
        // Taken after the call, so time spent inside effEditIdle does not shorten the next wait.
        lastIdle = Clock::now();
        ++idles;
    };
    // A tick here is one idle call, so --ticks counts effEditIdle calls.
    while (!window.isClosed() && !gStopRequested && !optionsEnd(o, idles, start))
        idle();
    bool ok = true;
    if (!o.screenshot.empty() && !window.isClosed()) {
        // The last idle's redraw is done from the wrapper's run loop at the next one.
        for (int i = 0; i < 2; ++i)
            idle();
        ok = window.screenshot(o.screenshot, error);
    }
    printLine("editor: %llu idle calls in %.2f s", static_cast<unsigned long long>(idles),
              secondsSince(start));
    // effEditClose comes before the hook is cleared, so callbacks made while closing are still
    // handled.
    plugin.dispatch(kEffEditClose);
    plugin.hostHook = nullptr;
    return ok;
}

} // namespace host
} // namespace vlk
