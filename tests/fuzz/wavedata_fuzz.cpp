// libFuzzer target for the WAV reader. Each input is written to an in-memory file and read
// through the reader's public entry, so the whole path from the file layer up is exercised.
#include "wavedata.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
int memoryFile()
{
    static const int fd = memfd_create("wavedata_fuzz", 0);
    if (fd < 0)
    {
        std::perror("memfd_create");
        std::abort();
    }
    return fd;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0 ||
        (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    CWaveData wave;
    const bool ok = wave.readWaveFile(path.c_str());

    // What a successful read promises its user.
    if (ok != wave.waveReady)
        std::abort();
    if (ok)
    {
        if (wave.numChannels == 0 || wave.sampleCount > size / 2)
            std::abort();
        if (wave.sampleCount > 0 && (wave.loopStart >= wave.sampleCount ||
                                     wave.loopEnd >= wave.sampleCount))
            std::abort();
        volatile float sum = 0.0f;
        for (uint32_t n = 0; n < wave.sampleCount; ++n)
            sum = sum + wave.samples[n];
    }
    else if (wave.samples != nullptr || wave.sampleCount != 0 || wave.numChannels != 0)
    {
        std::abort();
    }
    return 0;
}
