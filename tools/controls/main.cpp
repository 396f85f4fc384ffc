// Prints the amplifier's controls as a host would see them after loading it: position (host
// parameter id), control id, label, kind, range, current value, factory-preset value, mapping and,
// for list controls, the entries with the current one marked.
#include "VellicorClean.h"
#include "cmdline.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* kUsage = "usage: vellicor-controls\n"
                     "  prints the amplifier's controls: id, label, kind, range, value, factory-\n"
                     "  preset value, mapping and list entries\n";

// Maps a control kind to the word printed in the kind column; any kind not listed here prints as
// "other".
const char* kindName(unsigned kind) {
    switch (kind) {
    case kCtrlContinuous:
        return "continuous";
    case kCtrlListChoice:
        return "list";
    case kCtrlMeter:
        return "meter";
    default:
        return "other";
    }
}

// When both flags are set, the log mapping is the one shown, because it is tested first.
const char* mappingName(const CUICtrl& c) {
    if (c.logScale)
        return "log";
    if (c.voltOctave)
        return "volt/octave";
    return "linear";
}

// Splits the comma-separated enumList into entries numbered from 0 and marks the one whose number
// equals current. For "a,b,c" with current 1 it gives "0=a, 1=b (current), 2=c". A null or empty
// list gives an empty string, and a trailing comma adds no empty entry because the loop stops when
// the next entry starts at the terminator.
std::string listEntries(const CUICtrl& c, unsigned current) {
    std::string out;
    unsigned index = 0;
    const char* entry = c.enumList;
    while (entry && *entry) {
        const char* comma = std::strchr(entry, ',');
        const size_t length = comma ? static_cast<size_t>(comma - entry) : std::strlen(entry);
        if (!out.empty())
            out += ", ";
        out += std::to_string(index) + "=";
        out.append(entry, length);
        if (index == current)
            out += " (current)";
        ++index;
        entry = comma ? comma + 1 : nullptr;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // With an empty list of known options, every argument that starts with '-' other than -h and
    // --help is refused. This includes a lone "-", because dashIsStdio is left false.
    vlk::cmdline::CommandLine args("vellicor-controls", kUsage, {});
    if (!args.parse(argc, argv))
        return args.status();
    // The tool takes no operands. Any operand ends the run through refuse() with no message, only
    // the usage, and status 2.
    if (!args.operands().empty())
        return args.refuse();
    CVellicorClean amp;
    amp.initialize(); // the design step a host's binding runs once after creating the plug-in

    std::printf("%s: %d controls\n\n", amp.m_pluginName, amp.getControlCount());
    std::printf("%3s %4s  %-15s %-10s %9s %9s %9s %9s  %s\n", "id", "ctrl", "label", "kind", "min",
                "max", "value", "preset", "mapping");
    // The loop index is both the list index passed to getUICtrlByListIndex and the parameter
    // position passed to getParameterValue, so the "id" column is that position. A null control is
    // skipped, which leaves a gap in the printed ids.
    for (unsigned i = 0; i < amp.m_ctrlCount; ++i) {
        const CUICtrl* c = amp.getUICtrlByListIndex(i);
        if (!c)
            continue;
        // The entry at index 16 of displayInts is used as the number of decimals for all four
        // numeric columns, through the "%.*f" precision arguments.
        const int decimals = c->displayInts[16];
        const float value = amp.getParameterValue(i);
        std::printf("%3u %4u  %-15s %-10s %9.*f %9.*f %9.*f %9.*f  %s\n", i, c->ctrlId, c->label,
                    kindName(c->kind), decimals, c->lowLimit, decimals, c->highLimit, decimals,
                    value, decimals, c->presetValues[0], mappingName(*c));
        // Controls with unsigned values get their list of entries printed. The current value is
        // cast to unsigned to find the entry that gets marked, so a value of 2.0 marks entry 2.
        if (c->valueType == kValueUnsigned)
            std::printf("%9s entries: %s\n", "",
                        listEntries(*c, static_cast<unsigned>(value)).c_str());
    }
    std::printf("\nFactory presets:");
    // Preset slots that hold a null or empty name are left out, so the list shows only the named
    // presets.
    for (int k = 0; k < kPresetSlots; ++k)
        if (amp.m_presetNames[k] && *amp.m_presetNames[k])
            std::printf(" \"%s\"", amp.m_presetNames[k]);
    // The first two entries of m_optionFloats are printed as latency and tail, rounded to whole
    // numbers by "%.0f".
    std::printf("\nLatency %.0f samples, tail %.0f ms\n", amp.m_optionFloats[0],
                amp.m_optionFloats[1]);
    return 0;
}
