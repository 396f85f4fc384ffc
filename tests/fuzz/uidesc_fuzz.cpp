// libFuzzer target for the description reader. Each input is parsed as a description file; when
// that succeeds every template's views are built, with a controller that asks for sub-controllers
// and custom views, placed in a frame without a window and drawn into a small offscreen context,
// then all of it is released. Bitmaps come from the GUI test data folder.
#include "vstgui/vstgui.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#ifndef VLK_FUZZ_RESOURCES
#error "VLK_FUZZ_RESOURCES must name the folder of the test bitmaps"
#endif

using namespace VSTGUI;

// Cairo's text drawing keeps fontconfig's caches for the life of the process; the leak checker
// must not count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace
{
constexpr int32_t kCanvas = 64;

// Hands out a sub-controller for every request and a plain container for every custom view, so
// the description's paths through the controller are exercised too.
struct FuzzController : IController
{
    void valueChanged(CControl*) override {}
    CView* createView(const UIAttributes&, const IUIDescription*) override
    {
        return new CViewContainer(CRect(0, 0, 8, 8));
    }
    IController* createSubController(UTF8StringPtr, const IUIDescription*) override
    {
        return new DelegationController(this);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setResourcePath(VLK_FUZZ_RESOURCES), true);
    (void)ready;

    auto description = owned(new UIDescription(CResourceDescription("fuzz.uidesc")));
    const bool ok = description->parseText(reinterpret_cast<const char*>(data), size);
    // A failure always explains itself and leaves nothing behind.
    if (!ok)
    {
        if (description->getLastError().empty() || !description->getTemplateNames().empty())
            std::abort();
        return 0;
    }

    FuzzController controller;
    for (const std::string& name : description->getTemplateNames())
    {
        CView* view = description->createView(name.c_str(), &controller);
        if (!view)
            continue;
        const CRect r = view->getViewSize();
        if (!(r.left >= -UIDescription::kMaxCoordinate && r.right <= 2 * UIDescription::kMaxCoordinate &&
              r.top >= -UIDescription::kMaxCoordinate && r.bottom <= 2 * UIDescription::kMaxCoordinate))
            std::abort();
        auto* frame = new CFrame(CRect(0, 0, kCanvas, kCanvas), nullptr);
        frame->addView(view);
        CCairoDrawContext context(kCanvas, kCanvas);
        if (context.isValid())
            frame->drawFrame(&context);
        frame->forget();
    }
    return 0;
}
