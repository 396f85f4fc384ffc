// Window tests: a private X server per test (so that windows and pointer moves of tests running
// side by side never meet), the test's own X connection to look at windows, and real mouse and
// keys through xdotool.
#pragma once

#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vlktest {

// Runs a program with the test's environment (DISPLAY included) and waits; its exit status, or
// -1 when it could not run.
inline int runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// xdotool with the given arguments; true when it succeeded.
inline bool xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all) == 0;
}

// How long a wait for another process (the X server, xdotool, the host) may take before it counts
// as a hang: far beyond what the slowest, busiest machine needs, so that it only ends a hang.
constexpr double kHangSeconds = 60;

// Polls `done` every few milliseconds, running `step` in between, for at most `seconds`.
inline bool waitFor(const std::function<bool()>& done, double seconds,
                    const std::function<void()>& step = {})
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (step)
            step();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Open descriptors of this process.
inline int openDescriptorCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// An Xvfb of the test's own on a free display, large enough for the whole editor; DISPLAY
// points at it while it lives.
class PrivateXServer {
public:
    PrivateXServer()
    {
        if (const char* d = std::getenv("DISPLAY"))
            previous = d;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        pid = fork();
        if (pid == 0) {
            // The server ends with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid < 0)
            pid = 0;
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (pid && poll(&p, 1, static_cast<int>(kHangSeconds * 1000)) > 0 &&
               read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~PrivateXServer()
    {
        stop();
        if (previous.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", previous.c_str(), 1);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ok() const { return !name.empty(); }
    const std::string& display() const { return name; }
    // Ends the server (its clients lose their connections).
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid = 0;
    }

private:
    pid_t pid = 0;
    std::string name;
    std::string previous;
};

// The test's own connection to the X server: makes parent windows and looks at windows.
class XProbe {
public:
    XProbe() : c(xcb_connect(nullptr, nullptr))
    {
        if (c && !xcb_connection_has_error(c))
            screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~XProbe()
    {
        if (c)
            xcb_disconnect(c);
    }
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool ok() const { return screen != nullptr; }
    xcb_connection_t* connection() const { return c; }
    xcb_window_t root() const { return screen->root; }

    // A mapped top-level window (not managed: it stays where it is put), light grey.
    xcb_window_t createWindow(int x, int y, int width, int height)
    {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {0xc0c0c0, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, w);
        xcb_aux_sync();
        return w;
    }
    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c, w);
        xcb_aux_sync();
    }
    // A press or release of a mouse button at (x, y) in `w`, stamped with the given server time,
    // sent to whoever takes button events there. A pair of real clicks (xdotool) is as far apart
    // as a busy machine lets it be; a stamped one is as far apart as the test says.
    void sendButton(xcb_window_t w, bool press, uint8_t button, int x, int y, uint32_t time)
    {
        xcb_button_press_event_t e{};
        e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        e.detail = button;
        e.time = time;
        e.root = screen->root;
        e.event = w;
        e.event_x = e.root_x = static_cast<int16_t>(x);
        e.event_y = e.root_y = static_cast<int16_t>(y);
        e.state = press ? 0 : static_cast<uint16_t>(XCB_BUTTON_MASK_1 << (button - 1));
        e.same_screen = 1;
        xcb_send_event(c, 0, w, press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&e));
        xcb_aux_sync();
    }
    // The atom of a name, made when the server has none yet.
    xcb_atom_t atom(const std::string& name)
    {
        auto* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    // A window's property of 32-bit values (up to 16 of them), whatever its type; false when the
    // window has no such property or it is not of 32-bit values.
    bool property32(xcb_window_t w, xcb_atom_t property, xcb_atom_t& type,
                    std::vector<uint32_t>& values)
    {
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr);
        const bool found = r && r->format == 32;
        if (found) {
            type = r->type;
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
            values.assign(data, data + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return found;
    }
    // The window that has the keyboard (or PointerRoot, or None).
    xcb_window_t focus()
    {
        auto* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t w = r ? r->focus : static_cast<xcb_window_t>(XCB_NONE);
        std::free(r);
        return w;
    }
    // A client message of 32-bit data to the client that made `w`, as an embedder or a window
    // manager sends it.
    void sendMessage(xcb_window_t w, xcb_atom_t type, const std::vector<uint32_t>& data)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = type;
        for (size_t i = 0; i < data.size() && i < 5; ++i)
            e.data.data32[i] = data[i];
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_aux_sync();
    }
    // Disconnects the client that made the window, as a lost server would.
    void killClientOf(xcb_window_t w)
    {
        xcb_kill_client(c, w);
        xcb_aux_sync();
    }
    std::vector<xcb_window_t> children(xcb_window_t w)
    {
        std::vector<xcb_window_t> out;
        if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
            const xcb_window_t* list = xcb_query_tree_children(r);
            out.assign(list, list + xcb_query_tree_children_length(r));
            std::free(r);
        }
        return out;
    }
    // Whether the window has no children, waiting a little for requests of other clients (a
    // window destroyed on another connection) to reach the server.
    bool childless(xcb_window_t w)
    {
        return waitFor([&] { return children(w).empty(); }, kHangSeconds);
    }
    // Width and height of a window; false when it does not exist.
    bool size(xcb_window_t w, int& width, int& height)
    {
        xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!r)
            return false;
        width = r->width;
        height = r->height;
        std::free(r);
        return true;
    }
    // Where a window's top left lies on the screen.
    bool origin(xcb_window_t w, int& x, int& y)
    {
        auto* r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr);
        if (!r)
            return false;
        x = r->dst_x;
        y = r->dst_y;
        std::free(r);
        return true;
    }

    // The pixels of a window as 0xRRGGBB, row by row; empty when it cannot be read.
    std::vector<uint32_t> capture(xcb_window_t w, int width, int height)
    {
        std::vector<uint32_t> out;
        auto* r = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (!r)
            return out;
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        const size_t n = static_cast<size_t>(xcb_get_image_data_length(r)) / 4;
        if (n >= static_cast<size_t>(width) * static_cast<size_t>(height))
            for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i)
                out.push_back(data[i] & 0xffffff);
        std::free(r);
        return out;
    }

private:
    // A round trip: everything sent before has been handled by the server.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_screen_t* screen = nullptr;
};

// Largest difference of one colour channel between two 0xRRGGBB pixels.
inline int channelDifference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
        worst = d > worst ? d : worst;
    }
    return worst;
}

} // namespace vlktest
