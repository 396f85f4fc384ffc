// uirender: builds a template of a description file offscreen and writes it as a PNG.
//
//   uirender <description file> <template> <output.png> [resources folder]
//
// Bitmaps are looked up in the resources folder, by default the folder of the description file.
#include "vstgui/vstgui.h"

#include <cstdio>
#include <string>

using namespace VSTGUI;

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s <description file> <template> <output.png> [resources folder]\n",
                     argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const size_t slash = file.rfind('/');
    const std::string folder = argc == 5 ? argv[4] : (slash == std::string::npos ? "." : file.substr(0, slash));
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    setResourcePath(folder);

    auto description = owned(new UIDescription(CResourceDescription(name.c_str())));
    if (!description->parse()) {
        std::fprintf(stderr, "uirender: %s\n", description->getLastError().c_str());
        return 1;
    }
    const UIAttributes* attributes = description->getViewAttributes(argv[2]);
    CPoint size;
    if (!attributes || !attributes->getPointAttribute("size", size) || size.x < 1 || size.y < 1) {
        std::fprintf(stderr, "uirender: no template %s with a size\n", argv[2]);
        return 1;
    }
    auto frame = owned(new CFrame(CRect(0, 0, size.x, size.y), nullptr));
    CView* view = description->createView(argv[2], nullptr);
    if (!view) {
        std::fprintf(stderr, "uirender: %s\n", description->getLastError().c_str());
        return 1;
    }
    CRect r(view->getViewSize());
    r.moveTo(0, 0);
    view->setViewSize(r, false);
    frame->addView(view);
    if (!renderFrameToPNG(frame, argv[3])) {
        std::fprintf(stderr, "uirender: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
