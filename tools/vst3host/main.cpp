// vst3host: loads a VST 3 bundle, lists what it offers, renders an audio file through it, saves
// or restores its state and opens its editor. Exits non-zero with a message on any failure.
#include "editorhost.h"
#include "hostlib.h"
#include "vst2host.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vlk::host;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Printed together with kEditorUsage: to stdout for --help, or to stderr before an argument error.
// --vst2 is never parsed here, because main hands it off before parseArgs runs.
const char* kUsage =
    "usage: vst3host [options] <bundle.vst3 | module.so>\n"
    "  --list                 list the factory, classes, buses and parameters\n"
    "  --class <name|index>   class to create (default: the first audio effect)\n"
    "  --in <file>            render this audio file through the effect ...\n"
    "  --out <file>           ... into this file (32-bit float WAV)\n"
    "  --rate <Hz>            processing sample rate (default: the input file's)\n"
    "  --block <n>            block length in samples (default 512)\n"
    "  --set <param>=<value>  normalized value for a parameter (id or title), given to the\n"
    "                         effect as a change at the start of the first block (repeatable)\n"
    "  --load-state <file>    restore the component state from a file before rendering\n"
    "  --save-state <file>    save the component state to a file at the end\n"
    "Without --in, the --set changes reach the effect in one silent block.\n"
    "vst3host --vst2 ... does the same through the module's VST 2 entry (--vst2 --help).\n";

// Filled by parseArgs. An empty string means the option was not given. A rate of 0 means the input
// file's own rate when rendering, or 44100 when applySettings runs without a file.
struct Options
{
    std::string bundle, className, inPath, outPath, loadState, saveState;
    std::vector<std::string> sets;
    bool list = false;
    double rate = 0.0;
    // --block 2.9 is truncated to 2, and the kMaxBlockArgument bound keeps the later cast to int32
    // in range.
    long block = 512;
    EditorOptions editor;
};

void printUsage(FILE* to)
{
    std::fputs(kUsage, to);
    std::fputs(kEditorUsage, to);
}

// Adds the tool name as a prefix, so every failure in main ends with one stderr line and exit
// status 1.
int fail(const std::string& message)
{
    std::fprintf(stderr, "vst3host: %s\n", message.c_str());
    return 1;
}

// Walks argv once. Each option that takes a value consumes the next argument through `value`,
// which moves i forward. A false result with an empty `error` means help was asked for, and main
// answers that with exit status 0.
bool parseArgs(int argc, char** argv, Options& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference. On success i is left on the consumed value, so the loop's ++i
        // steps past it. `--in` as the last argument fails with "--in needs a value".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        bool editorOption = false;
        // Editor options are tried first. The call may consume a value itself by moving i, and
        // editorOption says whether it claimed the argument.
        if (!parseEditorOption(argc, argv, i, o.editor, editorOption, error))
            return false;
        if (editorOption)
            continue;
        if (a == "--list") {
            o.list = true;
        } else if (a == "--class") {
            if (!value(o.className))
                return false;
        } else if (a == "--in") {
            if (!value(o.inPath))
                return false;
        } else if (a == "--out") {
            if (!value(o.outPath))
                return false;
        } else if (a == "--load-state") {
            if (!value(o.loadState))
                return false;
        } else if (a == "--save-state") {
            if (!value(o.saveState))
                return false;
        } else if (a == "--set") {
            if (!value(v))
                return false;
            o.sets.push_back(v);
        } else if (a == "--rate" || a == "--block") {
            double number = 0.0;
            // --rate 0, --rate -1 and --rate abc all give this message. When value() fails, its
            // own message is replaced by this one.
            if (!value(v) || !parseNumber(v, number) || number <= 0.0) {
                error = a + " needs a positive number";
                return false;
            }
            // For example, --block 2000000 fails here, since the block limit is 1048576 samples.
            if (number > (a == "--rate" ? kMaxRateArgument : kMaxBlockArgument)) {
                error = a + " is too large";
                return false;
            }
            if (a == "--rate")
                o.rate = number;
            else
                o.block = static_cast<long>(number);
        } else if (a == "-h" || a == "--help") {
            // Clearing the message lets main tell a help request from a failure.
            error.clear();
            return false;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (o.bundle.empty()) {
            o.bundle = a;
        } else {
            error = "more than one module given";
            return false;
        }
    }
    if (o.bundle.empty()) {
        error = "no module given";
        return false;
    }
    // Exactly one of --in and --out is an error; giving neither is allowed.
    if (o.inPath.empty() != o.outPath.empty()) {
        error = "--in and --out go together";
        return false;
    }
    // These editor settings are refused unless --editor also opens the editor.
    if (!o.editor.open && (!o.editor.screenshot.empty() || o.editor.ticks || o.editor.seconds)) {
        error = "--screenshot, --ticks and --seconds go with --editor";
        return false;
    }
    return true;
}

// Any bus type other than kMain is printed as aux.
const char* busTypeName(const BusRow& b)
{
    return b.busType == kMain ? "main" : "aux";
}

// Prints every class in the factory, but buses and parameters only for the class that was created.
// Each parameter's default value is also shown as the plug-in's own display text.
void printListing(const Module& module, const ClassInfo& chosen, const Plugin& plugin)
{
    FactoryInfo f = module.factoryInfo();
    std::printf("factory: vendor \"%s\" url \"%s\" email \"%s\" flags 0x%X\n", f.vendor.c_str(),
                f.url.c_str(), f.email.c_str(), static_cast<unsigned>(f.flags));
    std::vector<ClassInfo> classes = module.classes();
    for (size_t i = 0; i < classes.size(); ++i) {
        const ClassInfo& c = classes[i];
        std::printf("class %zu: \"%s\" category \"%s\" subcategories \"%s\" version \"%s\" sdk "
                    "\"%s\" vendor \"%s\" cardinality 0x%X flags %u cid %s\n",
                    i, c.name.c_str(), c.category.c_str(), c.subCategories.c_str(),
                    c.version.c_str(), c.sdkVersion.c_str(), c.vendor.c_str(),
                    static_cast<unsigned>(c.cardinality), static_cast<unsigned>(c.classFlags),
                    c.cidText.c_str());
    }
    std::printf("buses of \"%s\":\n", chosen.name.c_str());
    for (const BusRow& b : plugin.buses())
        std::printf("  %s %s %d: \"%s\" %d channels, %s, flags 0x%X\n",
                    b.mediaType == kAudio ? "audio" : "event",
                    b.direction == kInput ? "input" : "output", b.index, b.name.c_str(),
                    b.channelCount, busTypeName(b), b.flags);
    std::printf("parameters of \"%s\":\n", chosen.name.c_str());
    for (const ParamRow& p : plugin.parameters())
        std::printf("  id %u (0x%X): \"%s\" units \"%s\" steps %d flags 0x%X default %.6f "
                    "shows \"%s\"\n",
                    p.id, p.id, p.title.c_str(), p.units.c_str(), p.stepCount,
                    static_cast<unsigned>(p.flags), p.defaultNormalized,
                    plugin.displayText(p.id, p.defaultNormalized).c_str());
}

} // namespace

// A first argument of --vst2 hands everything after it to the VST 2 host; with argv shifted by
// one, that side sees --vst2 as its program name.
int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--vst2") == 0)
        return vst2Main(argc - 1, argv + 1);
    Options o;
    std::string error;
    if (!parseArgs(argc, argv, o, error)) {
        if (error.empty()) {
            printUsage(stdout);
            return 0;
        }
        printUsage(stderr);
        return fail(error);
    }

    // The order of steps is fixed: load, pick a class, create, resolve --set (which needs the
    // plug-in's parameters), list, load state, render or apply settings, run the editor, save
    // state.
    std::unique_ptr<Module> module = Module::load(o.bundle, error);
    if (!module)
        return fail(error);
    ClassInfo info;
    if (!module->findClass(o.className, info, error))
        return fail(error);
    std::unique_ptr<Plugin> plugin = Plugin::create(*module, info, error);
    if (!plugin)
        return fail(error);

    std::vector<ParamSetting> settings;
    for (const std::string& s : o.sets) {
        // rfind splits at the last '=', so a title that contains '=' still works. For example,
        // "Mix=Dry=0.5" looks up "Mix=Dry" with the value 0.5.
        std::string::size_type eq = s.rfind('=');
        ParamSetting setting{};
        // A missing '=', an unreadable number or a value outside 0..1 fails before any parameter
        // lookup.
        if (eq == std::string::npos || !parseNumber(s.substr(eq + 1), setting.normalized) ||
            setting.normalized < 0.0 || setting.normalized > 1.0)
            return fail("--set " + s + ": expected <param>=<value from 0 to 1>");
        if (!plugin->findParameter(s.substr(0, eq), setting.id, error))
            return fail(error);
        settings.push_back(setting);
    }

    if (o.list)
        printListing(*module, info, *plugin);

    // The state is restored before rendering, so the --set changes arrive on top of it in the
    // first block.
    if (!o.loadState.empty()) {
        std::vector<uint8_t> bytes;
        if (!readFile(o.loadState, bytes, error))
            return fail(error);
        if (plugin->setState(bytes) != kResultOk)
            return fail("the effect refused the state in " + o.loadState);
    }
    if (!o.inPath.empty() &&
        !renderFile(*plugin, o.inPath, o.outPath, o.rate, static_cast<int32>(o.block), settings,
                    error))
        return fail(error);
    // Without an input file, --set values still reach the plug-in through one silent block.
    // Because no file supplies a rate there, it defaults to 44100.
    if (o.inPath.empty() && !settings.empty() &&
        !applySettings(*plugin, o.rate > 0.0 ? o.rate : 44100.0, static_cast<int32>(o.block),
                       settings, error))
        return fail(error);
    if (o.editor.open && !runEditor(*plugin, "vst3host: " + info.name, o.editor, error))
        return fail(error);
    // Saved last, after loading, rendering or applying settings, and the editor.
    if (!o.saveState.empty()) {
        std::vector<uint8_t> bytes;
        if (!plugin->getState(bytes, error) || !writeFile(o.saveState, bytes, error))
            return fail(error);
    }
    return 0;
}
