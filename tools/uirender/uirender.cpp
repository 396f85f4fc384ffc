// uirender: draws an editor offscreen and writes it as a PNG.
//
//   uirender <description file> <template> <output.png> [resources folder]
//       a template of a description file, with every control at its initial value; bitmaps are
//       looked up in the resources folder, by default the folder of the description file
//   uirender --editor <bundle> <output.png>
//       the plug-in's editor as a host gets it: a Processor (the bundle's code, linked into this
//       tool) at its factory preset makes its "editor" view, which is built offscreen from the
//       description file and bitmaps in <bundle>/Contents/Resources
#include "binding/VSTProcessor.h"
#include "cmdline.h"

#include "vstgui/plugin-bindings/vst3editor.h"
#include "vstgui/vstgui.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace VSTGUI;
using Steinberg::Vst::Vodu2VST3::Processor;

// Cairo's text drawing keeps fontconfig's caches for the life of the process; the leak checker
// of the sanitizer build must not count them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

int renderTemplate(const std::string& file, const char* templateName, const char* png,
                   const char* resources)
{
    const size_t slash = file.rfind('/');
    const std::string folder =
        resources ? resources : (slash == std::string::npos ? "." : file.substr(0, slash));
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    setResourcePath(folder);

    auto description = owned(new UIDescription(CResourceDescription(name.c_str())));
    if (!description->parse()) {
        std::fprintf(stderr, "uirender: %s\n", description->getLastError().c_str());
        return 1;
    }
    const UIAttributes* attributes = description->getViewAttributes(templateName);
    CPoint size;
    if (!attributes || !attributes->getPointAttribute("size", size) || size.x < 1 || size.y < 1) {
        std::fprintf(stderr, "uirender: no template %s with a size\n", templateName);
        return 1;
    }
    auto frame = owned(new CFrame(CRect(0, 0, size.x, size.y), nullptr));
    CView* view = description->createView(templateName, nullptr);
    if (!view) {
        std::fprintf(stderr, "uirender: %s\n", description->getLastError().c_str());
        return 1;
    }
    CRect r(view->getViewSize());
    r.moveTo(0, 0);
    view->setViewSize(r, false);
    frame->addView(view);
    if (!renderFrameToPNG(frame, png)) {
        std::fprintf(stderr, "uirender: cannot write %s\n", png);
        return 1;
    }
    return 0;
}

int renderEditor(const std::string& bundle, const char* png)
{
    setResourcePath(bundle + "/Contents/Resources");
    auto* processor = new Processor();
    int result = 1;
    if (processor->initialize(nullptr) != Steinberg::kResultOk) {
        std::fprintf(stderr, "uirender: the plug-in does not initialize\n");
    } else {
        // Selecting the factory preset loads it, as a host's program change does.
        processor->setParamNormalized(Steinberg::Vst::Vodu2VST3::kParamPresets, 0.0);
        Steinberg::IPlugView* view = processor->createView(Steinberg::Vst::ViewType::kEditor);
        auto* editor = dynamic_cast<VST3Editor*>(view);
        if (!editor || !editor->open(nullptr)) {
            std::fprintf(stderr, "uirender: no editor from %s/Contents/Resources\n",
                         bundle.c_str());
        } else if (!renderFrameToPNG(editor->getFrame(), png)) {
            std::fprintf(stderr, "uirender: cannot write %s\n", png);
        } else {
            result = 0;
        }
        if (editor && editor->getFrame())
            editor->close();
        if (view)
            view->release();
        processor->terminate();
    }
    processor->release();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    vlk::cmdline::CommandLine args("uirender",
                                   "usage: uirender <description file> <template> <output.png> "
                                   "[resources folder]\n"
                                   "       uirender --editor <bundle> <output.png>\n",
                                   {{"--editor", false}});
    if (!args.parse(argc, argv))
        return args.status();
    const std::vector<std::string>& files = args.operands();
    const bool editor = args.has("--editor");
    if (editor && files.size() == 2)
        return renderEditor(files[0], files[1].c_str());
    if (!editor && (files.size() == 3 || files.size() == 4))
        return renderTemplate(files[0], files[1].c_str(), files[2].c_str(),
                              files.size() == 4 ? files[3].c_str() : nullptr);
    return args.refuse();
}
