/*
 * Holds at most one editor view, made lazily from the controller, and attaches it to the host's
 * X11 window. The editor acts as the view's plug frame and passes resize requests to the host
 * through sizeWindow. close, also run by the destructor, detaches and releases the view. idle
 * drives the run loop only while the view is attached.
 */
#include "vst2/vst2editor.h"

#include <algorithm>
#include <cstdint>

namespace Steinberg {
namespace Vst {

Vst2Editor::Vst2Editor(IEditController* c, SizeWindow size) : controller(c), sizeWindow(std::move(size))
{
}

Vst2Editor::~Vst2Editor()
{
    close();
}

bool Vst2Editor::isOffered(IEditController* controller)
{
    IPlugView* view = controller ? controller->createView(ViewType::kEditor) : nullptr;
    if (!view)
        return false;
    // Only a view that embeds into an X11 window id counts, and the probe view is released at
    // once.
    const bool embeds = view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue;
    view->release();
    return embeds;
}

bool Vst2Editor::makeView()
{
    if (!view)
        view = controller->createView(ViewType::kEditor);
    return view != nullptr;
}

bool Vst2Editor::getRect(vst_rect** out)
{
    if (!makeView())
        return false;
    ViewRect size;
    if (view->getSize(&size) != kResultTrue)
        return false;
    // The VST 2 rectangle holds 16-bit sides, so a width of 40000 becomes 32767 and a negative
    // size becomes 0.
    const auto side = [](int32 v) { return static_cast<int16_t>(std::clamp<int32>(v, 0, INT16_MAX)); };
    rect.top = 0;
    rect.left = 0;
    rect.bottom = side(size.getHeight());
    rect.right = side(size.getWidth());
    *out = &rect;
    return true;
}

bool Vst2Editor::open(void* parentWindow)
{
    if (opened)
        return true;
    if (!parentWindow || !makeView())
        return false;
    view->setFrame(this);
    if (view->attached(parentWindow, kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        // A failed attach leaves no view, so the next open or getRect makes a fresh one.
        view->setFrame(nullptr);
        view->release();
        view = nullptr;
        return false;
    }
    opened = true;
    return true;
}

void Vst2Editor::close()
{
    if (!view)
        return;
    IPlugView* closing = view;
    // view is cleared before removed and release, so a resizeView from the closing view is
    // refused.
    view = nullptr;
    if (opened) {
        opened = false;
        closing->removed();
    }
    closing->setFrame(nullptr);
    closing->release();
}

void Vst2Editor::idle()
{
    if (opened)
        runOnce(0);
}

tresult PLUGIN_API Vst2Editor::resizeView(IPlugView* v, ViewRect* newSize)
{
    if (!v || v != view || !newSize || newSize->getWidth() < 1 || newSize->getHeight() < 1)
        return kInvalidArgument;
    if (!sizeWindow || !sizeWindow(newSize->getWidth(), newSize->getHeight()))
        return kResultFalse;
    return v->onSize(newSize);
}

} // namespace Vst
} // namespace Steinberg
