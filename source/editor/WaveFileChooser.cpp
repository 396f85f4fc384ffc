/*
 * Registers chooseWaveFile with CWaveData, so reading a user WAV opens the GUI's open dialog,
 * which lists .wav and .WAV files.
 */
#include "WaveFileChooser.h"

#include "core/wavedata.h"

#include "vstgui/lib/cfileselector.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

bool chooseWaveFile(std::string& path)
{
    return VSTGUI::chooseFileToOpen(path, "Open a WAV file", {{"WAV files", "wav"}, {"WAV files", "WAV"}});
}

void installWaveFileChooser()
{
    CWaveData::setFileChooser(&chooseWaveFile);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
