// Reader of RIFF WAVE files into one buffer of interleaved float samples, with the first loop
// and the pitch information of the file's sampler chunk.
#pragma once

#include <cstdint>
#include <string>

// Asks the user for a file to open. Returns true and the file's path when one was chosen, false
// when the user cancelled or no dialog is available. The editor layer installs one backed by its
// file selector; the core has none of its own.
using WaveFileChooser = bool (*)(std::string& chosenPath);

// Reads 16-, 24- (packed or in 4-byte containers) and 32-bit integer PCM and 32- and 64-bit
// float WAV files. The file is outside input: chunks are found by their ids wherever they stand
// (with RIFF's pad byte after odd sizes), every size is checked against the file, and a file
// that cannot be read completely and exactly is refused. A refused read changes nothing: the
// sound read before stays, with all its fields.
class CWaveData
{
public:
    // Reads `path` when it is not null.
    // Called on: main thread or a worker thread, never the audio thread (as every member).
    explicit CWaveData(const char* path = nullptr);
    ~CWaveData();
    CWaveData(const CWaveData&) = delete;
    CWaveData& operator=(const CWaveData&) = delete;

    // Reads a file; true when its samples were converted, which then replace the previous ones.
    // A refused file leaves the samples and every field as they were.
    bool readWaveFile(const char* path);

    // Lets the user pick a file through the installed chooser and reads it. The argument is not
    // used. A cancelled dialog, or no chooser, leaves waveReady false and the samples in place.
    bool initWithUserWAVFile(char* unused = nullptr);

    // Installs the file chooser used by initWithUserWAVFile (null removes it).
    // Called on: main thread.
    static void setFileChooser(WaveFileChooser chooser);

    uint32_t numChannels = 0;
    uint32_t sampleRate = 0;
    uint32_t sampleCount = 0; // all channels together
    uint32_t loopCount = 0;
    uint32_t loopStart = 0; // sample index (frame x channels) of the first loop's start
    uint32_t loopEnd = 0;   // sample index of the first loop's last frame
    uint32_t loopType = 0;
    uint32_t unityNote = 0;
    uint32_t pitchFraction = 0;
    uint32_t smpteFormat = 0;
    uint32_t smpteOffset = 0;
    bool waveReady = false;
    float* samples = nullptr;
};
