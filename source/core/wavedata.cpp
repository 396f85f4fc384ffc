#include "wavedata.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace
{
std::atomic<WaveFileChooser> gFileChooser{nullptr};

enum class SampleFormat
{
    Int16,
    Int24Packed, // three bytes per sample
    Int32,       // also 24-bit samples in 4-byte containers: all four bytes form the value
    Float32,
    Float64
};

struct Chunk
{
    bool found = false;
    bool truncated = false; // its declared size runs past the end of the file
    uint64_t body = 0;      // file offset of the first byte after the header
    uint32_t size = 0;      // declared size
};

struct ChunkMap
{
    Chunk format, data, sampler;
};

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr uint64_t kRiffHeaderBytes = 12; // "RIFF", size, "WAVE"
constexpr uint64_t kChunkHeaderBytes = 8; // id, size
constexpr uint32_t kFormatBytes = 16;
constexpr uint32_t kSamplerBytes = 52; // up to the end of the first loop's end field
constexpr size_t kStagingBytes = 49152; // a whole number of samples of every supported size

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool readAt(std::FILE* f, uint64_t offset, void* dst, size_t bytes)
{
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(dst, 1, bytes, f) == bytes;
}

// Walks the chunk list from the end of the RIFF header. Every step moves forward by at least a
// header, so the walk ends; a chunk running past the end of the file is the last one looked at.
void findChunks(std::FILE* f, uint64_t fileSize, ChunkMap& map)
{
    uint64_t pos = kRiffHeaderBytes;
    while (pos + kChunkHeaderBytes <= fileSize)
    {
        uint8_t header[kChunkHeaderBytes];
        if (!readAt(f, pos, header, sizeof header))
            return;
        Chunk chunk;
        chunk.found = true;
        chunk.body = pos + kChunkHeaderBytes;
        chunk.size = le32(header + 4);
        chunk.truncated = chunk.size > fileSize - chunk.body;

        Chunk* slot = nullptr;
        if (std::memcmp(header, "fmt ", 4) == 0)
            slot = &map.format;
        else if (std::memcmp(header, "data", 4) == 0)
            slot = &map.data;
        else if (std::memcmp(header, "smpl", 4) == 0)
            slot = &map.sampler;
        if (slot && !slot->found)
            *slot = chunk;

        if (chunk.truncated)
            return;
        pos = chunk.body + chunk.size + (chunk.size & 1u);
    }
}

// The sample format named by a format chunk, or false for one this reader does not convert.
bool sampleFormat(uint16_t formatTag, uint16_t channels, uint16_t blockAlign, uint16_t bits,
                  SampleFormat& format, uint32_t& bytesPerSample)
{
    const bool isFloat = formatTag == 3;
    switch (bits)
    {
    case 16:
        format = SampleFormat::Int16;
        bytesPerSample = 2;
        return true;
    case 24:
        bytesPerSample = static_cast<uint32_t>(blockAlign / channels);
        format = (bytesPerSample == 3) ? SampleFormat::Int24Packed : SampleFormat::Int32;
        return bytesPerSample == 3 || bytesPerSample == 4;
    case 32:
        format = isFloat ? SampleFormat::Float32 : SampleFormat::Int32;
        bytesPerSample = 4;
        return true;
    case 64:
        format = SampleFormat::Float64;
        bytesPerSample = 8;
        return isFloat;
    default:
        return false;
    }
}

float narrowToFloat(double value)
{
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}

float fromInt32(int32_t value)
{
    return static_cast<float>(static_cast<double>(static_cast<float>(value)) / 2147483648.0);
}

void convertSamples(const uint8_t* src, float* dst, size_t count, SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::Int16:
        for (size_t n = 0; n < count; ++n, src += 2)
        {
            const int16_t v = static_cast<int16_t>(le16(src));
            dst[n] = static_cast<float>(static_cast<double>(static_cast<float>(v)) / 32768.0);
        }
        break;
    case SampleFormat::Int24Packed:
        for (size_t n = 0; n < count; ++n, src += 3)
        {
            const uint32_t bits = (static_cast<uint32_t>(src[0]) << 8) |
                                  (static_cast<uint32_t>(src[1]) << 16) |
                                  (static_cast<uint32_t>(src[2]) << 24);
            dst[n] = fromInt32(static_cast<int32_t>(bits));
        }
        break;
    case SampleFormat::Int32:
        for (size_t n = 0; n < count; ++n, src += 4)
            dst[n] = fromInt32(static_cast<int32_t>(le32(src)));
        break;
    case SampleFormat::Float32:
        for (size_t n = 0; n < count; ++n, src += 4)
        {
            const uint32_t bits = le32(src);
            std::memcpy(&dst[n], &bits, sizeof bits);
        }
        break;
    case SampleFormat::Float64:
        for (size_t n = 0; n < count; ++n, src += 8)
        {
            const uint64_t bits = le32(src) | (static_cast<uint64_t>(le32(src + 4)) << 32);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            dst[n] = narrowToFloat(value);
        }
        break;
    }
}

// Reads `count` samples from `offset` and converts them in one pass, through a fixed staging
// buffer so that only the float array grows with the file.
bool readSamples(std::FILE* f, uint64_t offset, float* dst, uint32_t count,
                 uint32_t bytesPerSample, SampleFormat format)
{
    std::unique_ptr<uint8_t[]> staging(new (std::nothrow) uint8_t[kStagingBytes]);
    if (!staging || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    const size_t perBlock = kStagingBytes / bytesPerSample;
    size_t done = 0;
    while (done < count)
    {
        const size_t n = std::min<size_t>(perBlock, count - done);
        if (std::fread(staging.get(), bytesPerSample, n, f) != n)
            return false;
        convertSamples(staging.get(), dst + done, n, format);
        done += n;
    }
    return true;
}
} // namespace

CWaveData::CWaveData(const char* path)
{
    if (path)
        waveReady = readWaveFile(path);
}

CWaveData::~CWaveData()
{
    delete[] samples;
}

void CWaveData::setFileChooser(WaveFileChooser chooser)
{
    gFileChooser.store(chooser);
}

bool CWaveData::initWithUserWAVFile(char*)
{
    waveReady = false;
    const WaveFileChooser chooser = gFileChooser.load();
    std::string path;
    if (chooser && chooser(path) && !path.empty())
        waveReady = readWaveFile(path.c_str());
    return waveReady;
}

bool CWaveData::readWaveFile(const char* path)
{
    // Everything is read and checked before anything is replaced: a refused file leaves the
    // sound loaded before, with all its fields.
    if (!path)
        return false;
    FilePtr file(std::fopen(path, "rb"));
    if (!file)
        return false;
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return false;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);

    ChunkMap chunks;
    findChunks(file.get(), fileSize, chunks);
    if (!chunks.format.found || chunks.format.truncated || chunks.format.size < kFormatBytes ||
        !chunks.data.found || chunks.data.truncated)
        return false;

    uint8_t fmt[kFormatBytes];
    if (!readAt(file.get(), chunks.format.body, fmt, sizeof fmt))
        return false;
    const uint16_t formatTag = le16(fmt);
    const uint16_t channels = le16(fmt + 2);
    const uint32_t rate = le32(fmt + 4);
    const uint16_t blockAlign = le16(fmt + 12);
    const uint16_t bits = le16(fmt + 14);
    if ((formatTag != 1 && formatTag != 3) || channels == 0)
        return false;
    SampleFormat format;
    uint32_t bytesPerSample = 0;
    if (!sampleFormat(formatTag, channels, blockAlign, bits, format, bytesPerSample))
        return false;

    // The data chunk lies wholly inside the file (checked above), so the array is bounded by it.
    const uint32_t count = chunks.data.size / bytesPerSample;
    std::unique_ptr<float[]> converted(new (std::nothrow) float[count]);
    if (!converted ||
        !readSamples(file.get(), chunks.data.body, converted.get(), count, bytesPerSample, format))
        return false;

    uint8_t smpl[kSamplerBytes] = {};
    uint32_t smplBytes = 0;
    if (chunks.sampler.found)
    {
        const uint64_t inFile = fileSize - chunks.sampler.body;
        smplBytes = static_cast<uint32_t>(
            std::min<uint64_t>({chunks.sampler.size, inFile, kSamplerBytes}));
        if (!readAt(file.get(), chunks.sampler.body, smpl, smplBytes))
            return false;
    }
    // A field the chunk does not hold stays 0.
    auto field = [&](uint32_t offset) { return offset + 4 <= smplBytes ? le32(smpl + offset) : 0u; };

    delete[] samples;
    samples = converted.release();
    sampleCount = count;
    numChannels = channels;
    sampleRate = rate;
    unityNote = field(12);
    pitchFraction = field(16);
    smpteFormat = field(20);
    smpteOffset = field(24);
    loopCount = field(28);
    loopType = field(40);
    // Loop points are frames; held as sample indices and kept on frames inside the data.
    const uint32_t frames = sampleCount / numChannels;
    const uint32_t lastFrame = frames > 0 ? frames - 1 : 0;
    loopStart = std::min(field(44), lastFrame) * numChannels;
    loopEnd = std::min(field(48), lastFrame) * numChannels;
    waveReady = true;
    return true;
}
