// Our command-line host's editor mode: the plug-in's editor in a top-level X11 window of the
// host's own, with an IPlugFrame that resizes the window and a run loop on poll() (VST 3), or
// driven by effEditIdle (VST 2). Edits made in the window are printed as they arrive.
#pragma once

#include <string>

namespace vlk {
namespace host {

class Plugin;
class Vst2Plugin;

struct EditorOptions
{
    bool open = false;      // --editor
    std::string screenshot; // --screenshot: a PNG of the window after `ticks` ticks, then the end
    long ticks = 0;         // --ticks: end after this many timer ticks (0: no limit)
    double seconds = 0.0;   // --seconds: end after this long (0: no limit)
};

// Default of --ticks with --screenshot: the editor has drawn and redrawn by then.
constexpr long kScreenshotTicks = 10;
// VST 2 mode: the host's idle period, in milliseconds; one effEditIdle call is one tick.
constexpr int kVst2IdleMilliseconds = 20;

// Takes the editor option at argv[i] (and its value, advancing i); `taken` tells whether it was
// one. False with a message for a missing or bad value.
bool parseEditorOption(int argc, char** argv, int& i, EditorOptions& options, bool& taken,
                       std::string& error);
extern const char* const kEditorUsage;

// Shows the plug-in's editor until its window is closed, SIGINT or SIGTERM arrives, or the
// options end it. The controller's component handler prints every edit ("beginEdit <id>",
// "performEdit <id> <value>", "endEdit <id>") on a line of its own as it arrives. False with a
// message when there is no X display, no editor, or the editor does not open.
bool runEditor(Plugin& plugin, const std::string& title, const EditorOptions& options,
               std::string& error);
// The same through the VST 2 entry: effEditGetRect, effEditOpen with the window's id,
// effEditIdle every kVst2IdleMilliseconds, effEditClose; the host callback's edits and window
// sizes are printed and followed.
bool runEditorVst2(Vst2Plugin& plugin, const std::string& title, const EditorOptions& options,
                   std::string& error);

} // namespace host
} // namespace vlk
