// The editor of a wrapped VST 3 class for a VST 2 host: the class's "editor" view, embedded in
// the X11 window the host gives to effEditOpen. A VST 2 host offers no run loop, so the editor
// gets a window frame and run loop of the wrapper's own, which run from effEditIdle: the X
// connection's events and the timers that are due are handled there, never waiting and with no
// thread of their own.
#pragma once

#include "vst2/audioeffect.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/runloop.h"

#include <functional>

namespace Steinberg {
namespace Vst {

class Vst2Editor final : public PollPlugFrame
{
public:
    // Asks the host to give the editor's window a new size; true when it did.
    using SizeWindow = std::function<bool(int32 width, int32 height)>;

    Vst2Editor(IEditController* controller, SizeWindow sizeWindow);
    // Closes the editor when it is open.
    ~Vst2Editor() override;

    // Whether the class has an editor: it is asked for one, which is given back.
    // Called on: main thread (the wrapper's set-up).
    static bool isOffered(IEditController* controller);

    // effEditGetRect: the editor's size (the editor is made when there is none yet); false when
    // the class makes no editor. The rectangle stays valid until the next call.
    bool getRect(vst_rect** rect);
    // effEditOpen: the editor in the host's window (an X11 window id); false when it does not
    // open there. An open editor stays as it is.
    bool open(void* parentWindow);
    // effEditClose: takes the editor down and gives it back; a closed editor stays closed.
    void close();
    bool isOpen() const { return opened; }
    // effEditIdle: handles what is ready, without waiting.
    void idle();

    // IPlugFrame: the host's window takes the size the editor asks for.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

private:
    bool makeView();

    IEditController* controller;
    SizeWindow sizeWindow;
    IPlugView* view = nullptr;
    bool opened = false;
    vst_rect rect{};
};

} // namespace Vst
} // namespace Steinberg
