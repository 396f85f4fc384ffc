// The X11 side of the GUI layer, all in this file: the frame's child window in the host's
// window, drawing, input and the run loop registration.
//
// The window talks to the X server over an XCB connection of its own: errors come back as events
// of that connection, so nothing here touches the host's Xlib state or Xlib's process-wide error
// handlers, and closing the connection frees every server resource the window used. Drawing is
// double-buffered: the image keeps the window's picture, the frame names what to draw again in
// it (what was marked, and the views whose look changed: CFrame::takeRedrawRects; the same cairo
// drawing as offscreen), and only the pixels that came out different are copied to the window,
// so a frame at rest costs the X server nothing. Nothing blocks and no thread is made:
// the connection's descriptor is a handler on the editor's run loop, and work that arises
// outside it (a redraw asked for by a timer or the host, events that XCB read from the socket
// while sending) is done from a one-shot run-loop timer.
#include "vstgui/lib/platform/x11platform.h"

#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cframe.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace VSTGUI {
namespace X11 {

namespace {

std::vector<SharedPointer<IRunLoop>>& currentRunLoops()
{
    static std::vector<SharedPointer<IRunLoop>> loops;
    return loops;
}

} // namespace

void RunLoop::init(IRunLoop* runLoop)
{
    if (runLoop)
        currentRunLoops().emplace_back(runLoop);
}

void RunLoop::exit(IRunLoop* runLoop)
{
    auto& loops = currentRunLoops();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
        if (it->get() == runLoop) {
            loops.erase(std::next(it).base());
            return;
        }
    }
}

IRunLoop* RunLoop::get()
{
    auto& loops = currentRunLoops();
    return loops.empty() ? nullptr : loops.back().get();
}

namespace {

// Two presses of one button count as a double click within this time and distance.
constexpr uint32_t kDoubleClickMilliseconds = 400;
constexpr int kDoubleClickPixels = 4;
// Largest window side X accepts.
constexpr int kMaxSide = 32767;
// Events taken per run-loop call; the rest wait for the next.
constexpr int kMaxEventsPerCall = 256;

// The window's XEmbed information (_XEMBED_INFO, of its own type, two 32-bit values): protocol
// version 0 and no flags. XEMBED_MAPPED would ask the embedder to map the window; this window maps
// itself, as hosts that know nothing of XEmbed expect, and the VST 3 SDK's editor host, which maps
// the window too, takes the flag for an error.
constexpr const char* kXEmbedInfo = "_XEMBED_INFO";
constexpr uint32_t kXEmbedInfoValue[] = {0, 0};

// X core button numbers.
enum : uint8_t { kButtonLeft = 1, kButtonMiddle = 2, kButtonRight = 3, kWheelUp = 4,
                 kWheelDown = 5, kWheelLeft = 6, kWheelRight = 7 };

int clampSide(CCoord v)
{
    if (!(v >= 1))
        return 1;
    return v > kMaxSide ? kMaxSide : static_cast<int>(v);
}

int32_t modifierBits(uint16_t state)
{
    int32_t bits = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        bits |= kShift;
    if (state & XCB_MOD_MASK_CONTROL)
        bits |= kControl;
    if (state & XCB_MOD_MASK_1)
        bits |= kAlt;
    return bits;
}

int32_t heldButtonBits(uint16_t state)
{
    int32_t bits = 0;
    if (state & XCB_BUTTON_MASK_1)
        bits |= kLButton;
    if (state & XCB_BUTTON_MASK_2)
        bits |= kMButton;
    if (state & XCB_BUTTON_MASK_3)
        bits |= kRButton;
    return bits;
}

int32_t buttonBit(uint8_t button)
{
    switch (button) {
    case kButtonLeft:
        return kLButton;
    case kButtonMiddle:
        return kMButton;
    case kButtonRight:
        return kRButton;
    default:
        return 0;
    }
}

// The frame's key for a key symbol and its character; false for keys the frame has no use for.
bool translateKey(xkb_keysym_t sym, uint32_t utf32, uint16_t state, VstKeyCode& key)
{
    key = VstKeyCode();
    switch (sym) {
    case XKB_KEY_Return:
        key.virt = VKEY_RETURN;
        break;
    case XKB_KEY_KP_Enter:
        key.virt = VKEY_ENTER;
        break;
    case XKB_KEY_Escape:
        key.virt = VKEY_ESCAPE;
        break;
    case XKB_KEY_BackSpace:
        key.virt = VKEY_BACK;
        break;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
        key.virt = VKEY_TAB;
        break;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        key.virt = VKEY_DELETE;
        break;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left:
        key.virt = VKEY_LEFT;
        break;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right:
        key.virt = VKEY_RIGHT;
        break;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up:
        key.virt = VKEY_UP;
        break;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down:
        key.virt = VKEY_DOWN;
        break;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home:
        key.virt = VKEY_HOME;
        break;
    case XKB_KEY_End:
    case XKB_KEY_KP_End:
        key.virt = VKEY_END;
        break;
    default:
        if (utf32 < 0x20 || utf32 == 0x7f || utf32 > 0x10ffff)
            return false;
        key.character = static_cast<int32_t>(utf32);
        break;
    }
    if (state & XCB_MOD_MASK_SHIFT)
        key.modifier |= MODIFIER_SHIFT;
    if (state & XCB_MOD_MASK_CONTROL)
        key.modifier |= MODIFIER_CONTROL;
    if (state & XCB_MOD_MASK_1)
        key.modifier |= MODIFIER_ALTERNATE;
    return true;
}

xcb_visualtype_t* findVisual(const xcb_setup_t* setup, xcb_window_t root, xcb_visualid_t id)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        if (screens.data->root != root)
            continue;
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id)
                    return visuals.data;
            }
        }
    }
    return nullptr;
}

void addRect(cairo_t* cr, const CRect& r)
{
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
}

// Whether the X server takes a 32-bit pixel of a cairo image (0xAARRGGBB in this machine's byte
// order) as it is: 32 bits per pixel at the window's depth, the same byte order, and a visual
// with red, green and blue where cairo has them.
bool takesCairoPixels(const xcb_setup_t* setup, const xcb_visualtype_t* visual, uint8_t depth)
{
    const uint32_t one = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&one) == 1;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian ||
        (depth != 24 && depth != 32) || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
        visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats))
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32;
    return false;
}

void logRect(std::vector<CRect>& list, uint64_t& pixels, const CRect& r)
{
    pixels += static_cast<uint64_t>(r.getWidth() * r.getHeight());
    if (list.size() < PaintLog::kMaxRects)
        list.push_back(r);
}

class Frame final : public IPlatformFrame, private IEventHandler, private ITimerHandler {
public:
    Frame(CFrame* f, IRunLoop* loop) : frame(f), runLoop(loop) {}
    ~Frame() override;

    bool open(uint32_t parent);

    void invalidate() override;
    bool setSize(const CRect& size) override;
    void setKeyboardFocus(bool take) override;
    uint32_t getWindowId() const override { return windowAlive ? window : 0; }
    void close() override;

    // None until enablePaintLog: an editor in use keeps no log.
    std::unique_ptr<PaintLog> paintLog;

private:
    void onEvent() override;
    // The one-shot wake-up: does what onEvent does.
    void onTimer() override;
    // Asks the run loop for a call soon (a one-shot timer), outside the current call stack.
    void wake();
    // Keeps the events XCB has read already (the descriptor will not tell of them) and wakes.
    void holdQueuedEvents();
    void dispatch(const xcb_generic_event_t* event);
    void buttonPress(const xcb_button_press_event_t* e);
    void buttonRelease(const xcb_button_release_event_t* e);
    void keyPress(const xcb_key_press_event_t* e);
    void paint();
    // Draws r (whole pixels inside the image) again; answers the part whose pixels changed.
    CRect redraw(const CRect& r, bool fresh);
    // Copies r (whole pixels inside the image) of the image to the window.
    void send(const CRect& r);
    // The window or the connection is gone: nothing of it is used again.
    void lose();
    void unregisterHandler();
    void freeDrawing();
    void setUpKeyboard();

    CFrame* frame;
    SharedPointer<IRunLoop> runLoop;
    bool handlerRegistered = false;

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_window_t parentWindow = 0;
    xcb_visualtype_t* visual = nullptr;
    bool windowAlive = false;
    int width = 1;
    int height = 1;

    cairo_surface_t* windowSurface = nullptr;
    std::unique_ptr<CCairoDrawContext> backBuffer;
    // The pixels of a rectangle before it is drawn again.
    std::vector<uint32_t> before;
    // Copying with PutImage, straight from the image, when the server takes its pixels as they
    // are (otherwise cairo converts them): the window's graphics context, depth and the largest
    // request the server takes, in bytes.
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    size_t maxRequestBytes = 0;
    std::vector<uint8_t> rows;
    CRect exposed;
    std::deque<xcb_generic_event_t*> held;
    bool wakeRegistered = false;
    int dispatching = 0;

    xkb_context* xkbContext = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    bool hasKeyboard = false;
    xcb_window_t focusBefore = XCB_NONE;

    uint16_t buttonsHeld = 0; // bit per core button 1..3
    bool pointerGrabbed = false;
    uint8_t lastClickButton = 0;
    uint32_t lastClickTime = 0;
    int lastClickX = 0;
    int lastClickY = 0;
};

bool Frame::open(uint32_t parent)
{
    connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection))
        return false;
    parentWindow = parent;
    width = clampSide(frame->getWidth());
    height = clampSide(frame->getHeight());

    // The parent's screen and visual: the child window shares them.
    auto geometryCookie = xcb_get_geometry(connection, parent);
    auto attributesCookie = xcb_get_window_attributes(connection, parent);
    auto xembedInfoCookie = xcb_intern_atom(
        connection, 0, static_cast<uint16_t>(std::strlen(kXEmbedInfo)), kXEmbedInfo);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    xcb_intern_atom_reply_t* xembedInfo =
        xcb_intern_atom_reply(connection, xembedInfoCookie, nullptr);
    xcb_atom_t xembedInfoAtom = XCB_ATOM_NONE;
    if (geometry && attributes && xembedInfo) {
        visual = findVisual(xcb_get_setup(connection), geometry->root, attributes->visual);
        depth = geometry->depth;
        xembedInfoAtom = xembedInfo->atom;
    }
    std::free(geometry);
    std::free(attributes);
    std::free(xembedInfo);
    if (!visual)
        return false;

    window = xcb_generate_id(connection);
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {
        XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
            XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS |
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    // The window carries its XEmbed information from its creation on: an embedder may read it as
    // soon as it learns of the window (CreateNotify), so the server is held for this connection
    // alone until both are done.
    xcb_grab_server(connection);
    auto created = xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, window, parent, 0,
                                             0, static_cast<uint16_t>(width),
                                             static_cast<uint16_t>(height), 0,
                                             XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                             mask, values);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, xembedInfoAtom, xembedInfoAtom,
                        32, 2, kXEmbedInfoValue);
    xcb_ungrab_server(connection);
    if (xcb_generic_error_t* error = xcb_request_check(connection, created)) {
        std::free(error);
        window = 0;
        return false;
    }
    windowAlive = true;
    setUpKeyboard();
    if (takesCairoPixels(xcb_get_setup(connection), visual, depth)) {
        gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, window, 0, nullptr);
        maxRequestBytes = static_cast<size_t>(xcb_get_maximum_request_length(connection)) * 4;
    }

    windowSurface = cairo_xcb_surface_create(connection, window, visual, width, height);
    if (cairo_surface_status(windowSurface) != CAIRO_STATUS_SUCCESS)
        return false;
    xcb_map_window(connection, window);
    if (!runLoop->registerEventHandler(xcb_get_file_descriptor(connection), this))
        return false;
    handlerRegistered = true;
    xcb_flush(connection);
    holdQueuedEvents();
    return !xcb_connection_has_error(connection);
}

void Frame::setUpKeyboard()
{
    // Without the keyboard extension the window still draws and takes the mouse.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                     nullptr, nullptr))
        return;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return;
    xkbContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!xkbContext)
        return;
    keymap = xkb_x11_keymap_new_from_device(xkbContext, connection, device,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap)
        keyState = xkb_x11_state_new_from_device(keymap, connection, device);
}

Frame::~Frame()
{
    close();
    if (keyState)
        xkb_state_unref(keyState);
    if (keymap)
        xkb_keymap_unref(keymap);
    if (xkbContext)
        xkb_context_unref(xkbContext);
    if (connection)
        xcb_disconnect(connection);
}

void Frame::unregisterHandler()
{
    if (handlerRegistered) {
        handlerRegistered = false;
        runLoop->unregisterEventHandler(this);
    }
    if (wakeRegistered) {
        wakeRegistered = false;
        runLoop->unregisterTimer(this);
    }
    for (xcb_generic_event_t* event : held)
        std::free(event);
    held.clear();
}

void Frame::wake()
{
    if (!wakeRegistered && handlerRegistered && windowAlive)
        wakeRegistered = runLoop->registerTimer(1, this);
}

void Frame::holdQueuedEvents()
{
    if (!windowAlive)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection))
        held.push_back(event);
    if (!held.empty())
        wake();
}

void Frame::onTimer()
{
    if (wakeRegistered) {
        wakeRegistered = false;
        runLoop->unregisterTimer(this);
    }
    onEvent();
}

void Frame::freeDrawing()
{
    if (windowSurface) {
        // Cairo keeps what it learnt of a connection until its device is finished; a later
        // connection at the same address must not find it.
        cairo_device_t* device = cairo_surface_get_device(windowSurface);
        if (device)
            cairo_device_reference(device);
        cairo_surface_destroy(windowSurface);
        windowSurface = nullptr;
        if (device) {
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
    }
    backBuffer.reset();
}

void Frame::close()
{
    frame = nullptr;
    unregisterHandler();
    freeDrawing();
    if (windowAlive && !xcb_connection_has_error(connection)) {
        if (pointerGrabbed)
            xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        if (hasKeyboard)
            setKeyboardFocus(false);
        if (gc)
            xcb_free_gc(connection, gc);
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }
    pointerGrabbed = false;
    windowAlive = false;
    gc = 0;
}

void Frame::lose()
{
    windowAlive = false;
    unregisterHandler();
    freeDrawing();
    if (CFrame* f = frame) {
        frame = nullptr;
        f->onPlatformWindowLost();
    }
}

void Frame::invalidate()
{
    // Inside an event the redraw follows the events; otherwise the run loop calls back for it.
    if (dispatching == 0)
        wake();
}

bool Frame::setSize(const CRect& size)
{
    if (!windowAlive)
        return false;
    width = clampSide(size.getWidth());
    height = clampSide(size.getHeight());
    const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (windowSurface)
        cairo_xcb_surface_set_size(windowSurface, width, height);
    backBuffer.reset();
    xcb_flush(connection);
    if (dispatching == 0)
        holdQueuedEvents();
    invalidate();
    return true;
}

void Frame::setKeyboardFocus(bool take)
{
    if (!windowAlive || take == hasKeyboard)
        return;
    if (take) {
        // Remember who had the keyboard, to give it back when the typing ends.
        auto cookie = xcb_get_input_focus(connection);
        if (xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(connection, cookie, nullptr)) {
            focusBefore = focus->focus;
            std::free(focus);
        }
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    } else {
        // PointerRoot and None are focus values of their own; a window that is gone answers
        // with an error event, which is ignored.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
                            focusBefore == window ? parentWindow : focusBefore,
                            XCB_CURRENT_TIME);
    }
    hasKeyboard = take;
    xcb_flush(connection);
    if (dispatching == 0)
        holdQueuedEvents();
}

void Frame::onEvent()
{
    if (!frame)
        return;
    // A handler may close the frame, or the editor, while it runs.
    SharedPointer<Frame> self(this);
    SharedPointer<CFrame> keep(frame);
    ++dispatching;
    for (int taken = 0; frame && windowAlive && taken < kMaxEventsPerCall; ++taken) {
        xcb_generic_event_t* event = nullptr;
        if (!held.empty()) {
            event = held.front();
            held.pop_front();
        } else {
            event = xcb_poll_for_event(connection);
        }
        if (!event)
            break;
        dispatch(event);
        std::free(event);
    }
    if (frame && xcb_connection_has_error(connection))
        lose();
    if (frame && windowAlive) {
        paint();
        xcb_flush(connection);
    }
    --dispatching;
    // Events read while drawing, events left for the next call, areas invalidated while
    // drawing: the run loop calls back.
    if (frame && windowAlive) {
        holdQueuedEvents();
        if (!frame->getInvalidRect().isEmpty())
            wake();
    }
}

void Frame::dispatch(const xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        exposed.unite(CRect(e->x, e->y, e->x + e->width, e->y + e->height));
        break;
    }
    case XCB_BUTTON_PRESS:
        buttonPress(reinterpret_cast<const xcb_button_press_event_t*>(event));
        break;
    case XCB_BUTTON_RELEASE:
        buttonRelease(reinterpret_cast<const xcb_button_release_event_t*>(event));
        break;
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        CPoint where(e->event_x, e->event_y);
        frame->onMouseMoved(where, CButtonState(heldButtonBits(e->state) | modifierBits(e->state)));
        break;
    }
    case XCB_ENTER_NOTIFY: {
        // Crossings made by grabs are not moves of the mouse.
        auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        if (e->mode == XCB_NOTIFY_MODE_NORMAL) {
            CPoint where(e->event_x, e->event_y);
            frame->onMouseMoved(where, CButtonState(heldButtonBits(e->state) | modifierBits(e->state)));
        }
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
        if (e->mode == XCB_NOTIFY_MODE_NORMAL && buttonsHeld == 0) {
            CPoint where(e->event_x, e->event_y);
            frame->onMouseExited(where, CButtonState(modifierBits(e->state)));
        }
        break;
    }
    case XCB_KEY_PRESS:
        keyPress(reinterpret_cast<const xcb_key_press_event_t*>(event));
        break;
    case XCB_FOCUS_OUT: {
        // The keyboard went elsewhere (the host took it): the typing ends as with a click away.
        auto* e = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        if (hasKeyboard && e->mode == XCB_NOTIFY_MODE_NORMAL &&
            e->detail != XCB_NOTIFY_DETAIL_INFERIOR && e->detail != XCB_NOTIFY_DETAIL_POINTER) {
            hasKeyboard = false;
            frame->setFocusView(nullptr);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (e->window == window)
            lose();
        break;
    }
    default:
        // Errors of this connection (a focus given back to a window that is gone) change nothing,
        // nor do the embedder's XEmbed messages (embedded notify, window activation, focus in and
        // out): the window takes the keyboard only while text is typed in it, and gives it up when
        // the X focus leaves (above).
        break;
    }
}

void Frame::buttonPress(const xcb_button_press_event_t* e)
{
    CPoint where(e->event_x, e->event_y);
    const int32_t modifiers = modifierBits(e->state);
    switch (e->detail) {
    case kWheelUp:
    case kWheelDown:
        frame->onWheel(where, kMouseWheelAxisY, e->detail == kWheelUp ? 1.f : -1.f,
                       CButtonState(heldButtonBits(e->state) | modifiers));
        return;
    case kWheelLeft:
    case kWheelRight:
        frame->onWheel(where, kMouseWheelAxisX, e->detail == kWheelRight ? 1.f : -1.f,
                       CButtonState(heldButtonBits(e->state) | modifiers));
        return;
    default:
        break;
    }
    const int32_t button = buttonBit(e->detail);
    if (!button)
        return;
    int32_t state = button | modifiers;
    if (e->detail == lastClickButton && e->time - lastClickTime <= kDoubleClickMilliseconds &&
        std::abs(e->event_x - lastClickX) <= kDoubleClickPixels &&
        std::abs(e->event_y - lastClickY) <= kDoubleClickPixels) {
        state |= kDoubleClick;
        lastClickButton = 0;
    } else {
        lastClickButton = e->detail;
        lastClickTime = e->time;
        lastClickX = e->event_x;
        lastClickY = e->event_y;
    }
    // Held buttons keep the pointer: a drag that leaves the window still reaches the control.
    if (buttonsHeld == 0 && !pointerGrabbed) {
        xcb_grab_pointer(connection, 0, window,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                             XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, e->time);
        pointerGrabbed = true;
    }
    buttonsHeld |= static_cast<uint16_t>(1u << e->detail);
    frame->onMouseDown(where, CButtonState(state));
}

void Frame::buttonRelease(const xcb_button_release_event_t* e)
{
    const int32_t button = buttonBit(e->detail);
    if (!button)
        return;
    buttonsHeld &= static_cast<uint16_t>(~(1u << e->detail));
    if (buttonsHeld == 0 && pointerGrabbed) {
        xcb_ungrab_pointer(connection, e->time);
        pointerGrabbed = false;
    }
    CPoint where(e->event_x, e->event_y);
    frame->onMouseUp(where, CButtonState(button | modifierBits(e->state)));
}

void Frame::keyPress(const xcb_key_press_event_t* e)
{
    if (!keyState)
        return;
    // The event's own modifier state (core modifiers are the keymap's first eight) and group.
    xkb_state_update_mask(keyState, e->state & 0xff, 0, 0, 0, 0, (e->state >> 13) & 3);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(keyState, e->detail);
    const uint32_t utf32 = xkb_state_key_get_utf32(keyState, e->detail);
    VstKeyCode key;
    if (translateKey(sym, utf32, e->state, key))
        frame->onKeyDown(key);
}

void Frame::paint()
{
    if (!windowAlive || !frame || !windowSurface)
        return;
    const CRect whole(0, 0, width, height);
    std::vector<CRect> dirty = frame->takeRedrawRects();
    bool fresh = false;
    if (!backBuffer) {
        backBuffer = std::make_unique<CCairoDrawContext>(width, height);
        if (!backBuffer->isValid()) {
            backBuffer.reset();
            return;
        }
        dirty.assign(1, whole);
        fresh = true;
    }
    std::vector<CRect> changed;
    for (CRect r : dirty) {
        r.bound(whole);
        if (r.isEmpty())
            continue;
        if (paintLog)
            logRect(paintLog->drawn, paintLog->drawnPixels, r);
        const CRect c = redraw(r, fresh);
        if (!c.isEmpty())
            changed.push_back(c);
    }
    // What the server lost (whole pixels) comes from the image as it is.
    exposed.bound(whole);
    if (paintLog && (!dirty.empty() || !changed.empty() || !exposed.isEmpty()))
        ++paintLog->paints;
    if (changed.empty() && exposed.isEmpty())
        return;
    cairo_surface_flush(backBuffer->getSurface());
    for (const CRect& r : changed) {
        if (paintLog)
            logRect(paintLog->sent, paintLog->sentPixels, r);
        send(r);
    }
    if (!exposed.isEmpty()) {
        if (paintLog)
            logRect(paintLog->restored, paintLog->restoredPixels, exposed);
        send(exposed);
        exposed = CRect();
    }
    if (!gc)
        cairo_surface_flush(windowSurface);
}

CRect Frame::redraw(const CRect& r, bool fresh)
{
    cairo_surface_t* image = backBuffer->getSurface();
    const int x0 = static_cast<int>(r.left);
    const int y0 = static_cast<int>(r.top);
    const int w = static_cast<int>(r.getWidth());
    const int h = static_cast<int>(r.getHeight());
    const auto row = [&](int y) {
        return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                 static_cast<ptrdiff_t>(y) *
                                                     cairo_image_surface_get_stride(image)) +
               x0;
    };
    if (!fresh) {
        cairo_surface_flush(image);
        before.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&before[static_cast<size_t>(y) * static_cast<size_t>(w)], row(y0 + y),
                        static_cast<size_t>(w) * 4);
    }
    cairo_t* cr = cairo_create(image);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    addRect(cr, r);
    cairo_fill(cr);
    cairo_destroy(cr);
    frame->drawFrame(backBuffer.get(), r);
    if (fresh)
        return r;
    // The bounds of the pixels that differ from before.
    int left = w, right = -1, top = h, bottom = -1;
    cairo_surface_flush(image);
    for (int y = 0; y < h; ++y) {
        const uint32_t* now = row(y0 + y);
        const uint32_t* was = &before[static_cast<size_t>(y) * static_cast<size_t>(w)];
        int first = 0;
        while (first < w && now[first] == was[first])
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (now[last] == was[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return CRect();
    return CRect(x0 + left, y0 + top, x0 + right + 1, y0 + bottom + 1);
}

void Frame::send(const CRect& r)
{
    if (!gc) {
        cairo_t* cr = cairo_create(windowSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, backBuffer->getSurface(), 0, 0);
        addRect(cr, r);
        cairo_fill(cr);
        cairo_destroy(cr);
        return;
    }
    cairo_surface_t* image = backBuffer->getSurface();
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int x = static_cast<int>(r.left);
    const int w = static_cast<int>(r.getWidth());
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    // A PutImage request holds 24 bytes besides its pixels.
    constexpr size_t kRequestHeader = 24;
    const size_t room = maxRequestBytes > kRequestHeader ? maxRequestBytes - kRequestHeader : 0;
    const int band = static_cast<int>(std::max<size_t>(1, room / rowBytes));
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); y += band) {
        const int h = std::min(band, static_cast<int>(r.bottom) - y);
        rows.resize(rowBytes * static_cast<size_t>(h));
        for (int i = 0; i < h; ++i)
            std::memcpy(&rows[static_cast<size_t>(i) * rowBytes],
                        data + static_cast<ptrdiff_t>(y + i) * stride + x * 4, rowBytes);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h), static_cast<int16_t>(x), static_cast<int16_t>(y),
                      0, depth, static_cast<uint32_t>(rows.size()), rows.data());
    }
}

} // namespace

IPlatformFrame* createX11Frame(CFrame* frame, uint32_t parent, IRunLoop* runLoop)
{
    if (!frame || !runLoop || parent == 0)
        return nullptr;
    auto* platform = new Frame(frame, runLoop);
    if (!platform->open(parent)) {
        platform->close();
        platform->forget();
        return nullptr;
    }
    return platform;
}

PaintLog* enablePaintLog(IPlatformFrame* platformFrame)
{
    auto* frame = dynamic_cast<Frame*>(platformFrame);
    if (!frame)
        return nullptr;
    if (!frame->paintLog)
        frame->paintLog = std::make_unique<PaintLog>();
    return frame->paintLog.get();
}

} // namespace X11
} // namespace VSTGUI
