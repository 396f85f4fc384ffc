// `vst3host --vst2 ...`: the same jobs as the VST 3 mode through a module's VST 2 entry.
#include "editorhost.h"
#include "hostlib.h"
#include "vst2host.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vlk {
namespace host {

namespace {

// Printed together with the editor usage for -h and after an unknown option.
const char* kVst2Usage =
    "usage: vst3host --vst2 [options] <bundle.vst3 | module.so>\n"
    "  --list                 list the effect's names, programs and parameters\n"
    "  --in <file> --out <file>, --rate <Hz>, --block <n>: render as in the VST 3 mode\n"
    "  --set <param>=<value>  parameter (index or name) set to a value from 0 to 1 before\n"
    "                         rendering, or in one silent block without --in (repeatable)\n"
    "  --load-state <file>    restore the effect's chunk from a file before rendering\n"
    "  --save-state <file>    save the effect's chunk to a file at the end\n";

// Answers exit status 1, so each error path can return fail(...) directly.
int fail(const std::string& message)
{
    std::fprintf(stderr, "vst3host: %s\n", message.c_str());
    return 1;
}

void list(const Vst2Plugin& p)
{
    const vst_effect* fx = p.effect();
    // The vendor version is the dispatcher's answer shown as a long; the unique id is printed as
    // eight hex digits.
    std::printf("effect \"%s\" vendor \"%s\" product \"%s\" version %ld unique id 0x%08X\n",
                p.text(kEffGetEffectName).c_str(), p.text(kEffGetVendorString).c_str(),
                p.text(kEffGetProductString).c_str(),
                static_cast<long>(p.dispatch(kEffGetVendorVersion)),
                static_cast<unsigned>(fx->unique_id));
    std::printf("inputs %d outputs %d flags 0x%X delay %d\n", fx->num_inputs, fx->num_outputs,
                static_cast<unsigned>(fx->flags), fx->delay);
    for (int32_t i = 0; i < fx->num_programs; ++i)
        std::printf("program %d: \"%s\"\n", i, p.text(kEffGetProgramNameIndexed, i).c_str());
    for (int32_t i = 0; i < fx->num_params; ++i)
        std::printf("parameter %d: \"%s\" label \"%s\" value %.6f shows \"%s\"\n", i,
                    p.text(kEffGetParamName, i).c_str(), p.text(kEffGetParamLabel, i).c_str(),
                    static_cast<double>(fx->get_parameter(const_cast<vst_effect*>(fx), i)),
                    p.text(kEffGetParamDisplay, i).c_str());
}

} // namespace

int vst2Main(int argc, char** argv)
{
    std::string module, inPath, outPath, loadState, saveState;
    std::vector<std::string> sets;
    bool listing = false;
    // 0 means the file's own rate when rendering, and 44100 when only applying settings.
    double rate = 0.0;
    // Kept as a double so it shares parseNumber and the checks with --rate; it is cut to an
    // integer only when used.
    double block = 512;
    EditorOptions editor;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        bool editorOption = false;
        // Editor options are tried first; a recognised one ends this pass of the loop.
        if (!parseEditorOption(argc, argv, i, editor, editorOption, error))
            return fail(error);
        if (editorOption)
            continue;
        if (a == "--list") {
            listing = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kVst2Usage, stdout);
            std::fputs(kEditorUsage, stdout);
            return 0;
        } else if (a == "--in" || a == "--out" || a == "--load-state" || a == "--save-state" ||
                   a == "--set" || a == "--rate" || a == "--block") {
            if (!hasValue)
                return fail(a + " needs a value");
            const std::string v = argv[++i];
            if (a == "--in")
                inPath = v;
            else if (a == "--out")
                outPath = v;
            else if (a == "--load-state")
                loadState = v;
            else if (a == "--save-state")
                saveState = v;
            else if (a == "--set")
                sets.push_back(v);
            else {
                // One validation serves both options. "--block 0" fails as not positive, and a
                // value above its maximum fails as too large.
                double& into = a == "--rate" ? rate : block;
                if (!parseNumber(v, into) || into <= 0)
                    return fail(a + " needs a positive number");
                if (into > (a == "--rate" ? kMaxRateArgument : kMaxBlockArgument))
                    return fail(a + " is too large");
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fputs(kVst2Usage, stderr);
            std::fputs(kEditorUsage, stderr);
            return fail("unknown option " + a);
        } else if (module.empty()) {
            module = a;
        } else {
            return fail("more than one module given");
        }
    }
    if (module.empty())
        return fail("no module given");
    // Rendering needs both files, so one without the other is refused.
    if (inPath.empty() != outPath.empty())
        return fail("--in and --out go together");
    if (!editor.open && (!editor.screenshot.empty() || editor.ticks || editor.seconds))
        return fail("--screenshot, --ticks and --seconds go with --editor");

    // Loaded before the settings are parsed, since parameter names are resolved by asking the
    // effect.
    std::unique_ptr<Vst2Plugin> plugin = Vst2Plugin::load(module, error);
    if (!plugin)
        return fail(error);
    std::vector<Vst2Setting> settings;
    for (const std::string& s : sets) {
        // The last '=' splits, so "a=b=0.5" names parameter "a=b" with value 0.5.
        const std::string::size_type eq = s.rfind('=');
        double value = 0.0;
        Vst2Setting setting{};
        if (eq == std::string::npos || !parseNumber(s.substr(eq + 1), value) || value < 0.0 ||
            value > 1.0)
            return fail("--set " + s + ": expected <param>=<value from 0 to 1>");
        if (!plugin->findParameter(s.substr(0, eq), setting.index, error))
            return fail(error);
        setting.value = static_cast<float>(value);
        settings.push_back(setting);
    }
    // Listed before any state or settings are applied, so it shows the effect as just opened.
    if (listing)
        list(*plugin);
    // The chunk is restored before rendering or settings, so --set values override those in the
    // chunk.
    if (!loadState.empty()) {
        std::vector<uint8_t> bytes;
        if (!readFile(loadState, bytes, error))
            return fail(error);
        if (!plugin->setChunk(bytes))
            return fail("the effect refused the chunk in " + loadState);
    }
    if (!inPath.empty()) {
        if (!renderFileVst2(*plugin, inPath, outPath, rate, static_cast<int32_t>(block), settings,
                            error))
            return fail(error);
    } else if (!settings.empty()) {
        const float at = rate > 0.0 ? static_cast<float>(rate) : 44100.f;
        const auto frames = static_cast<int32_t>(block);
        if (!applySettingsVst2(*plugin, at, frames, settings))
            return fail(frames < 1 ? "the block length must be at least 1"
                                   : plugin->refusedRateMessage(at, frames));
    }
    // The editor opens after rendering and settings, so it shows their result.
    if (editor.open && !runEditorVst2(*plugin, "vst3host --vst2: " + plugin->text(kEffGetEffectName),
                                      editor, error))
        return fail(error);
    // Saved last, so the chunk reflects the loaded state, the settings, the rendering and any
    // edits made in the editor.
    if (!saveState.empty()) {
        std::vector<uint8_t> bytes;
        if (!plugin->getChunk(bytes, error) || !writeFile(saveState, bytes, error))
            return fail(error);
    }
    return 0;
}

} // namespace host
} // namespace vlk
