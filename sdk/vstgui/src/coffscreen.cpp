/*
 * Draws a frame into an offscreen context of its whole-pixel size and saves it as PNG, giving
 * false for an empty frame or a failed context.
 */
#include "vstgui/lib/coffscreen.h"

namespace VSTGUI {

bool renderFrameToPNG(CFrame* frame, const char* path)
{
    if (!frame || frame->getWidth() < 1 || frame->getHeight() < 1)
        return false;
    CCairoDrawContext context(static_cast<int32_t>(frame->getWidth()),
                              static_cast<int32_t>(frame->getHeight()));
    if (!context.isValid())
        return false;
    frame->drawFrame(&context);
    return context.writePNG(path);
}

} // namespace VSTGUI
