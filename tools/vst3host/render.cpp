/*
 * Renders audio through a plug-in. renderBlocks reads a file with libsndfile block by block,
 * spreads its interleaved samples over the bus channels, calls the renderer and writes interleaved
 * float WAV. renderFile adapts a Plugin to that loop, and applySettings drives a single silent
 * block instead. Both size their buffers from the channel count of audio bus 0 in each direction,
 * as read from the processor's bus arrangement. Settings are queued after a successful start at
 * offset 0, so they reach the plug-in in its first process call, and every exit after a successful
 * start calls stop.
 */
#include "hostlib.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <sndfile.h>

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vlk {
namespace host {

namespace {

// Closes the handle on every return path of renderBlocks, including the early failures.
struct SndFile
{
    SNDFILE* file = nullptr;
    ~SndFile()
    {
        if (file)
            sf_close(file);
    }
};

// Returns 0 when the component has no audio bus in that direction or the arrangement query fails.
// Otherwise it returns the speaker count of bus 0's arrangement, for example 2 for a stereo
// arrangement.
int32 mainBusChannels(IAudioProcessor* proc, IComponent* comp, BusDirection dir)
{
    SpeakerArrangement arr = 0;
    if (comp->getBusCount(kAudio, dir) == 0 || proc->getBusArrangement(dir, 0, arr) != kResultOk)
        return 0;
    return SpeakerArr::getChannelCount(arr);
}

} // namespace

bool renderBlocks(const std::string& inPath, const std::string& outPath, double rate,
                  int32 block, int32 inChannels, int32 outChannels, const BlockRenderer& r,
                  std::string& error)
{
    if (block < 1) {
        error = "the block length must be at least 1";
        return false;
    }
    SF_INFO inInfo{};
    SndFile in;
    in.file = sf_open(inPath.c_str(), SFM_READ, &inInfo);
    if (!in.file) {
        // sf_strerror with a null handle reports the error of the last failed open.
        error = "cannot read " + inPath + ": " + sf_strerror(nullptr);
        return false;
    }
    // A rate of 0 (no --rate) takes the file's own rate, for example 48000 for a 48 kHz file.
    if (rate <= 0.0)
        rate = inInfo.samplerate;
    if (outChannels < 1) {
        error = "the plug-in has no audio output";
        return false;
    }

    // Started before the output is opened: nothing is written for a plug-in that refuses the rate.
    if (!r.start(rate, error))
        return false;
    SF_INFO outInfo{};
    // The header holds the rate as an int, so a fractional rate such as 44100.5 is written as
    // 44100.
    outInfo.samplerate = static_cast<int>(rate);
    outInfo.channels = outChannels;
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SndFile out;
    out.file = sf_open(outPath.c_str(), SFM_WRITE, &outInfo);
    if (!out.file) {
        error = "cannot write " + outPath + ": " + sf_strerror(nullptr);
        r.stop();
        return false;
    }

    const auto fileChannels = static_cast<size_t>(inInfo.channels);
    const auto blockSize = static_cast<size_t>(block);
    // Sized once for a full block. A shorter last read is processed and written only for the
    // frames it returned.
    std::vector<float> interleavedIn(blockSize * fileChannels);
    std::vector<float> interleavedOut(blockSize * static_cast<size_t>(outChannels));
    // With inChannels 0 (no input bus) there are no input buffers, and process receives a null
    // input array.
    std::vector<std::vector<float>> inBufs(static_cast<size_t>(std::max(inChannels, 0)),
                                           std::vector<float>(blockSize));
    std::vector<std::vector<float>> outBufs(static_cast<size_t>(outChannels),
                                            std::vector<float>(blockSize));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : inBufs)
        inPtrs.push_back(b.data());
    for (auto& b : outBufs)
        outPtrs.push_back(b.data());

    for (;;) {
        // A count of zero or less ends the loop, so the output holds exactly as many frames as
        // were read.
        sf_count_t got = sf_readf_float(in.file, interleavedIn.data(), block);
        if (got <= 0)
            break;
        const auto n = static_cast<size_t>(got);
        // A file with fewer channels than the bus repeats its last channel (mono feeds both).
        for (size_t c = 0; c < inBufs.size(); ++c) {
            // Bus channel c reads file channel c or, past the file's channels, the last one. A
            // mono file on a stereo bus feeds channel 0 to both, and a 4-channel file on a stereo
            // bus uses only channels 0 and 1.
            size_t src = std::min(c, fileChannels - 1);
            for (size_t i = 0; i < n; ++i)
                inBufs[c][i] = interleavedIn[i * fileChannels + src];
        }
        // Outputs are zeroed each block, so a channel the plug-in leaves untouched is written as
        // silence, not as the previous block.
        for (auto& b : outBufs)
            std::fill(b.begin(), b.end(), 0.0f);
        if (!r.process(inPtrs.empty() ? nullptr : inPtrs.data(), outPtrs.data(),
                       static_cast<int32>(n))) {
            error = "process failed";
            r.stop();
            return false;
        }
        // Only the n processed frames are interleaved, so a short last block writes just those
        // frames.
        for (size_t i = 0; i < n; ++i)
            for (size_t c = 0; c < outBufs.size(); ++c)
                interleavedOut[i * outBufs.size() + c] = outBufs[c][i];
        // A short write counts as a failure.
        if (sf_writef_float(out.file, interleavedOut.data(), got) != got) {
            error = "cannot write " + outPath;
            r.stop();
            return false;
        }
    }
    r.stop();
    return true;
}

bool renderFile(Plugin& plugin, const std::string& inPath, const std::string& outPath,
                double rate, int32 block, const std::vector<ParamSetting>& settings,
                std::string& error)
{
    const int32 inChannels = mainBusChannels(plugin.processor(), plugin.component(), kInput);
    const int32 outChannels = mainBusChannels(plugin.processor(), plugin.component(), kOutput);
    BlockRenderer r;
    // The lambdas capture by reference and are used only during renderBlocks. Changes are queued
    // only after start succeeds, so none are added for a plug-in that refused the rate.
    r.start = [&](double fileRate, std::string& why) {
        if (!plugin.start(fileRate, block, why))
            return false;
        for (const ParamSetting& s : settings)
            plugin.inputChanges().add(s.id, 0, s.normalized);
        return true;
    };
    r.process = [&](float** in, float** out, int32 n) {
        // Any result other than kResultOk ends the render as a process failure.
        return plugin.process(in, inChannels, out, outChannels, n) == kResultOk;
    };
    r.stop = [&] { plugin.stop(); };
    return renderBlocks(inPath, outPath, rate, block, inChannels, outChannels, r, error);
}

bool applySettings(Plugin& plugin, double rate, int32 block,
                   const std::vector<ParamSetting>& settings, std::string& error)
{
    if (block < 1) {
        error = "the block length must be at least 1";
        return false;
    }
    const int32 inChannels = mainBusChannels(plugin.processor(), plugin.component(), kInput);
    const int32 outChannels = mainBusChannels(plugin.processor(), plugin.component(), kOutput);
    if (!plugin.start(rate, block, error))
        return false;
    for (const ParamSetting& s : settings)
        plugin.inputChanges().add(s.id, 0, s.normalized);
    // The buffers number twice the larger channel count, are zeroed, and hold the inputs first
    // with the outputs after them. With 2 inputs and 2 outputs there are 4 buffers: inputs use 0–1
    // and outputs use 2–3.
    std::vector<std::vector<float>> bufs(
        static_cast<size_t>(std::max(inChannels, outChannels) * 2),
        std::vector<float>(static_cast<size_t>(block), 0.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (int32 c = 0; c < inChannels; ++c)
        inPtrs.push_back(bufs[static_cast<size_t>(c)].data());
    for (int32 c = 0; c < outChannels; ++c)
        outPtrs.push_back(bufs[static_cast<size_t>(inChannels + c)].data());
    // Empty channel lists go as null arrays. stop runs before the result is checked, so a failed
    // process still leaves the plug-in stopped.
    tresult result = plugin.process(inChannels > 0 ? inPtrs.data() : nullptr, inChannels,
                                    outChannels > 0 ? outPtrs.data() : nullptr, outChannels,
                                    block);
    plugin.stop();
    if (result != kResultOk) {
        error = "process failed";
        return false;
    }
    return true;
}

} // namespace host
} // namespace vlk
