// The WAV reader's file chooser for plug-ins with an editor: the GUI layer's file selector (a
// desktop dialog program) asking for a WAV file.
#pragma once

#include <string>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// Asks the user for a WAV file; true and its absolute path when one was chosen.
// Called on: main thread.
bool chooseWaveFile(std::string& path);

// Makes chooseWaveFile the chooser of CWaveData::initWithUserWAVFile. Called on: main thread,
// when the editor is made.
void installWaveFileChooser();

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
