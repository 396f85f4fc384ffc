/*
 * Tests CWaveData, the reader of RIFF WAVE files into float samples, by building each file byte by
 * byte in memory, writing it to the gtest temporary directory and reading it back. put16 and put32
 * write little-endian fields, formatBody and samplerBody build the bodies of the format and
 * sampler chunks, and WavFile stacks chunks behind a RIFF header. Parameterised suites cover
 * sample conversions, refused files and sampler loop placements. A refused read must leave every
 * field of an earlier good read as it was, which Held snapshots and compares. Other tests cover
 * chunk order, padding, large files, the file chooser and the fuzz corpus.
 */
#include "wavedata.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v, low byte first, and drops the higher bits, so stereoFrames can pass
// a negated value cast to uint32_t and get its 16-bit two's complement.
void put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes the low half first, which with put16's byte order gives four little-endian bytes:
// 0x01020304 becomes 04 03 02 01.
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFFu);
    put16(b, v >> 16);
}

Bytes formatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                 uint16_t blockAlign = 0)
{
    // A zero blockAlign means the packed size: 2 channels of 16 bits give 4 bytes, and 1 channel
    // of 24 bits gives 3. Passing a value explicitly builds containers wider than the samples, or
    // deliberately inconsistent formats.
    if (blockAlign == 0)
        blockAlign = static_cast<uint16_t>(channels * (bits / 8));
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    // The byte rate follows the block size: 48000 Hz with 4-byte blocks gives 192000.
    put32(b, rate * blockAlign);
    put16(b, blockAlign);
    put16(b, bits);
    return b;
}

// Sampler chunk body with one loop from frame `start` to frame `end`.
Bytes samplerBody(uint32_t start, uint32_t end, uint32_t unityNote = 60)
{
    // Fifteen 32-bit fields, 60 bytes in all: nine header fields ending with a loop count of 1,
    // then one six-field loop record.
    Bytes b;
    put32(b, 0);         // manufacturer
    put32(b, 0);         // product
    put32(b, 22675);     // sample period
    put32(b, unityNote); // unity note
    put32(b, 0x80000000u); // pitch fraction
    put32(b, 25);        // SMPTE format
    put32(b, 0x01020304u); // SMPTE offset
    put32(b, 1);         // loop count
    put32(b, 0);         // sampler data
    put32(b, 7);         // cue point id
    put32(b, 1);         // loop type
    put32(b, start);
    put32(b, end);
    put32(b, 0); // fraction
    put32(b, 0); // play count
    return b;
}

// A RIFF WAVE file assembled chunk by chunk.
struct WavFile
{
    Bytes chunks;

    // Declares the body's real size.
    WavFile& chunk(const char* id, const Bytes& body, bool pad = true)
    {
        return rawChunk(id, static_cast<uint32_t>(body.size()), body, pad);
    }

    // A chunk whose declared size need not match its body.
    WavFile& rawChunk(const char* id, uint32_t declared, const Bytes& body, bool pad = true)
    {
        // Copies exactly four characters of id, so every id must be four characters long, a
        // trailing space included as in "fmt ".
        chunks.insert(chunks.end(), id, id + 4);
        put32(chunks, declared);
        chunks.insert(chunks.end(), body.begin(), body.end());
        // The pad byte that keeps chunks at even offsets is not counted in the declared size. pad
        // = false leaves it out, as in a file that ends on an odd-sized chunk.
        if (pad && (body.size() & 1u))
            chunks.push_back(0);
        return *this;
    }

    Bytes bytes() const
    {
        Bytes b = {'R', 'I', 'F', 'F'};
        // The RIFF size covers "WAVE" and the chunks, not the eight bytes of "RIFF" and the size
        // field itself.
        put32(b, static_cast<uint32_t>(chunks.size() + 4));
        b.insert(b.end(), {'W', 'A', 'V', 'E'});
        b.insert(b.end(), chunks.begin(), chunks.end());
        return b;
    }
};

std::string writeFile(const std::string& name, const Bytes& bytes)
{
    // trunc lets a rerun replace the file left by an earlier run.
    const std::string path = ::testing::TempDir() + "vlk_wavedata_" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string testFile(const Bytes& bytes)
{
    // Names the file after the running test, so parameterised cases never share a file. For a
    // TEST_P the suite name is like "Formats/WaveConversion" and the test name like
    // "SampleValues/int16", which gives "Formats_WaveConversion_SampleValues_int16.wav" once the
    // slashes are replaced. This must be called from inside a test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + ".wav";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return writeFile(name, bytes);
}

// A short stereo 16-bit file: the reference of a good read.
Bytes goodStereoFile()
{
    // Eight 16-bit samples 0, 1024, …, 7168 make four stereo frames, which the reader counts as
    // sampleCount 8.
    Bytes data;
    for (int i = 0; i < 8; ++i)
        put16(data, static_cast<uint32_t>(i * 1024));
    return WavFile().chunk("fmt ", formatBody(1, 2, 48000, 16)).chunk("data", data).bytes();
}

// The same with a sampler loop from frame 1 to 3, so that every field holds something.
Bytes loopedStereoFile()
{
    Bytes data;
    for (int i = 0; i < 8; ++i)
        put16(data, static_cast<uint32_t>(i * 1024));
    // The loop from frame 1 to frame 3 becomes sample indices 2 to 6 with two channels, as
    // SamplerLoopOfAStereoFile shows for larger frames.
    return WavFile()
        .chunk("fmt ", formatBody(1, 2, 48000, 16))
        .chunk("data", data)
        .chunk("smpl", samplerBody(1, 3, 64))
        .bytes();
}

// Everything a reader holds, to compare before and after a refused read.
struct Held
{
    // samples copies sampleCount floats only when the pointer is non-null, so an empty reader can
    // be snapshotted without reading through null.
    explicit Held(const CWaveData& w)
        : fields{w.numChannels, w.sampleRate, w.sampleCount, w.loopCount,     w.loopStart,
                 w.loopEnd,     w.loopType,   w.unityNote,   w.pitchFraction, w.smpteFormat,
                 w.smpteOffset},
          ready(w.waveReady), pointer(w.samples),
          samples(w.samples, w.samples + (w.samples ? w.sampleCount : 0))
    {
    }
    bool operator==(const Held& o) const
    {
        // Comparing the pointer as well as the contents means a refused read must keep the same
        // buffer, not just equal values.
        return fields == o.fields && ready == o.ready && pointer == o.pointer &&
               samples == o.samples;
    }
    std::vector<uint32_t> fields;
    bool ready;
    const float* pointer;
    std::vector<float> samples;
};

// The state of a reader that never accepted a file: not ready, no buffer, and every count and
// sampler field zero.
void expectEmpty(const CWaveData& w)
{
    EXPECT_FALSE(w.waveReady);
    EXPECT_EQ(w.samples, nullptr);
    EXPECT_EQ(w.sampleCount, 0u);
    EXPECT_EQ(w.numChannels, 0u);
    EXPECT_EQ(w.sampleRate, 0u);
    EXPECT_EQ(w.loopCount, 0u);
    EXPECT_EQ(w.loopStart, 0u);
    EXPECT_EQ(w.loopEnd, 0u);
    EXPECT_EQ(w.loopType, 0u);
    EXPECT_EQ(w.unityNote, 0u);
    EXPECT_EQ(w.pitchFraction, 0u);
    EXPECT_EQ(w.smpteFormat, 0u);
    EXPECT_EQ(w.smpteOffset, 0u);
}

// expected holds the exact floats the reader must produce; they are compared with EXPECT_EQ, with
// no tolerance.
struct ConversionCase
{
    const char* name;
    uint16_t tag;
    uint16_t bits;
    uint16_t blockAlign; // per mono frame; 0: bits / 8
    Bytes data;
    std::vector<float> expected;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(WaveConversion, SampleValues)
{
    const ConversionCase& c = GetParam();
    // Every case is mono at 44100 Hz, so blockAlign is the size of one sample container.
    const Bytes file = WavFile()
                           .chunk("fmt ", formatBody(c.tag, 1, 44100, c.bits, c.blockAlign))
                           .chunk("data", c.data)
                           .bytes();
    CWaveData w(testFile(file).c_str());
    ASSERT_TRUE(w.waveReady);
    // ASSERT stops the test before samples is indexed if the count differs.
    ASSERT_EQ(w.sampleCount, c.expected.size());
    EXPECT_EQ(w.numChannels, 1u);
    EXPECT_EQ(w.sampleRate, 44100u);
    for (size_t n = 0; n < c.expected.size(); ++n)
        EXPECT_EQ(w.samples[n], c.expected[n]) << "sample " << n;
}

// Writes the host bit pattern of each double as two little-endian words, low word first.
Bytes doubles(std::initializer_list<double> values)
{
    Bytes b;
    for (double v : values)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put32(b, static_cast<uint32_t>(bits));
        put32(b, static_cast<uint32_t>(bits >> 32));
    }
    return b;
}

Bytes floats(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put32(b, bits);
    }
    return b;
}

// k16Max is 32767/32768, the largest 16-bit sample, and k16MinusOne is the sample -1 (bytes FF
// FF). k24Max is 0x7FFFFF shifted left by 8 and divided by 2^31: the top 24-bit sample placed in
// the high bits of a 32-bit word.
const float k16Max = static_cast<float>(32767.0 / 32768.0);
const float k16MinusOne = static_cast<float>(-1.0 / 32768.0);
const float k24Max = static_cast<float>(2147483392.0 / 2147483648.0);

// Worked values: 16-bit 00 80 is -32768 and reads as -1.0; 24-bit 00 00 40 is 0x400000 and reads
// as 0.5; 32-bit FF FF FF 7F is 2147483647/2^31, which rounds to 1.0f. Tag 3 with 16 bits is still
// read as integers, 1e300 overflows float to infinity, and bytes that cannot fill a sample are
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveConversion,
    ::testing::Values(
        ConversionCase{"int16",
                       1,
                       16,
                       0,
                       {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF},
                       {0.0f, k16Max, -1.0f, k16MinusOne}},
        ConversionCase{"int16_float_tag", 3, 16, 0, {0xFF, 0x7F, 0x00, 0x80}, {k16Max, -1.0f}},
        ConversionCase{"int24_packed",
                       1,
                       24,
                       0,
                       {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40},
                       {-1.0f, k24Max, 0.5f}},
        // 24 bits in 4-byte containers: all four bytes form the value, and a trailing partial
        // container is not a sample.
        ConversionCase{"int24_in_32",
                       1,
                       24,
                       4,
                       {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0x11, 0x22, 0x33},
                       {0.5f, -1.0f}},
        ConversionCase{"int32",
                       1,
                       32,
                       0,
                       {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F},
                       {0.5f, -1.0f, 1.0f}},
        ConversionCase{"float32", 3, 32, 0, floats({0.25f, -3.5f, 1e-20f}), {0.25f, -3.5f, 1e-20f}},
        ConversionCase{"float64",
                       3,
                       64,
                       0,
                       doubles({0.125, -0.75, 1.0 / 3.0, 1e300}),
                       {0.125f, -0.75f, static_cast<float>(1.0 / 3.0), INFINITY}},
        ConversionCase{"odd_trailing_byte", 1, 16, 0, {0x00, 0x40, 0x01}, {0.5f}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

struct RefusedCase
{
    const char* name;
    Bytes file;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveRefused : public ::testing::TestWithParam<RefusedCase>
{
};

// A refused file keeps the sound read before, with its sampler fields; an object that never
// read one stays empty.
TEST_P(WaveRefused, ReportsFailureAndKeepsTheSoundBefore)
{
    // The refused file is read twice. On a fresh object nothing may be filled in, and after a good
    // read nothing may change.
    CWaveData w;
    EXPECT_FALSE(w.readWaveFile(testFile(GetParam().file).c_str()));
    expectEmpty(w);
    // The looped file sets every sampler field non-zero, so a refused read that clears or
    // overwrites any of them shows up in the comparison.
    ASSERT_TRUE(w.readWaveFile(testFile(loopedStereoFile()).c_str()));
    ASSERT_NE(w.samples, nullptr);
    const Held before(w);
    EXPECT_FALSE(w.readWaveFile(testFile(GetParam().file).c_str()));
    EXPECT_TRUE(Held(w) == before);
}

Bytes fileWith(const Bytes& format, const Bytes& data)
{
    return WavFile().chunk("fmt ", format).chunk("data", data).bytes();
}

// Removes the last `bytes` bytes; `bytes` must not exceed the size.
Bytes truncatedBy(Bytes b, size_t bytes)
{
    b.resize(b.size() - bytes);
    return b;
}

const Bytes kFourBytes = {1, 2, 3, 4};

// Each file fails one check: an unsupported tag or sample size, zero channels, 24-bit samples in
// 2-byte slots of a stereo block, a format body shorter than 16 bytes, a missing chunk, data
// declared longer than the file holds, a chunk size running past the end, a header with no chunks,
// or fewer bytes than a header.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveRefused,
    ::testing::Values(
        RefusedCase{"eight_bit", fileWith(formatBody(1, 1, 8000, 8), kFourBytes)},
        RefusedCase{"extensible", fileWith(formatBody(0xFFFE, 1, 8000, 16), kFourBytes)},
        RefusedCase{"adpcm", fileWith(formatBody(2, 1, 8000, 16), kFourBytes)},
        RefusedCase{"int64", fileWith(formatBody(1, 1, 8000, 64), doubles({0.5}))},
        RefusedCase{"zero_channels", fileWith(formatBody(1, 0, 8000, 24, 6), kFourBytes)},
        RefusedCase{"int24_two_byte_blocks", fileWith(formatBody(1, 2, 8000, 24, 4), kFourBytes)},
        RefusedCase{"short_format_chunk",
                    WavFile().chunk("fmt ", Bytes(14, 1)).chunk("data", kFourBytes).bytes()},
        RefusedCase{"no_format_chunk", WavFile().chunk("data", kFourBytes).bytes()},
        RefusedCase{"no_data_chunk",
                    WavFile().chunk("fmt ", formatBody(1, 1, 8000, 16)).bytes()},
        RefusedCase{"truncated_data", truncatedBy(fileWith(formatBody(1, 1, 8000, 16),
                                                           Bytes(100, 7)), 1)},
        RefusedCase{"data_size_beyond_file",
                    WavFile()
                        .chunk("fmt ", formatBody(1, 1, 8000, 16))
                        .rawChunk("data", 0xFFFFFFFFu, kFourBytes)
                        .bytes()},
        RefusedCase{"huge_chunk_before_data",
                    WavFile()
                        .chunk("fmt ", formatBody(1, 1, 8000, 16))
                        .rawChunk("LIST", 0xFFFFFFF0u, kFourBytes)
                        .chunk("data", kFourBytes)
                        .bytes()},
        RefusedCase{"header_only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        RefusedCase{"seven_bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0}},
        RefusedCase{"empty", Bytes{}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(WaveData, MissingFilesAndDirectoriesAreRefused)
{
    CWaveData w(testFile(loopedStereoFile()).c_str());
    ASSERT_TRUE(w.waveReady);
    const Held before(w);
    // A path that does not exist, the temporary directory itself, and a null path are all refused
    // without touching the loaded sound.
    EXPECT_FALSE(w.readWaveFile((::testing::TempDir() + "vlk_no_such_file.wav").c_str()));
    EXPECT_TRUE(Held(w) == before);
    EXPECT_FALSE(w.readWaveFile(::testing::TempDir().c_str()));
    EXPECT_FALSE(w.readWaveFile(nullptr));
    EXPECT_TRUE(Held(w) == before);
    // A constructor given a missing file leaves the object in the empty state.
    CWaveData missing((::testing::TempDir() + "vlk_no_such_file.wav").c_str());
    expectEmpty(missing);
}

TEST(WaveData, ChunksAreFoundWhereverTheyStand)
{
    // 0x4000 and 0xC000 are 16384 and -16384, which read as 0.5 and -0.5.
    Bytes data;
    put16(data, 0x4000);
    put16(data, 0xC000);
    // Tag 3 with 16 bits is read as integers, like tag 1. The zero extension size makes the body
    // 18 bytes, which the reader must accept alongside the plain 16.
    Bytes extended = formatBody(3, 1, 22050, 16);
    put16(extended, 0); // extension size of an 18-byte format chunk
    // A LIST body of 15 bytes holding a 3-byte INAM sub-chunk, so chunk() adds a pad byte that the
    // reader has to skip to reach the data.
    const Bytes info = {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0};
    struct
    {
        const char* name;
        Bytes file;
    } layouts[] = {
        {"format_of_18_bytes", WavFile().chunk("fmt ", extended).chunk("data", data).bytes()},
        {"text_tags_with_pad_byte", WavFile()
                                        .chunk("fmt ", formatBody(1, 1, 22050, 16))
                                        .chunk("LIST", info)
                                        .chunk("data", data)
                                        .bytes()},
        {"format_after_data",
         WavFile().chunk("junk", Bytes(3, 0)).chunk("data", data).chunk("fmt ", extended).bytes()},
    };
    for (const auto& layout : layouts)
    {
        // Uses writeFile rather than testFile because this one test writes three files, and
        // testFile would give them all the same name.
        CWaveData w(writeFile(std::string("layout_") + layout.name + ".wav", layout.file).c_str());
        ASSERT_TRUE(w.waveReady) << layout.name;
        ASSERT_EQ(w.sampleCount, 2u) << layout.name;
        EXPECT_EQ(w.sampleRate, 22050u);
        EXPECT_EQ(w.samples[0], 0.5f) << layout.name;
        EXPECT_EQ(w.samples[1], -0.5f) << layout.name;
    }
}

TEST(WaveData, OddDataChunkAtTheEndNeedsNoPadByte)
{
    // The 3-byte data chunk comes last and is unpadded, so the file ends on an odd byte; the
    // trailing 9 fills no sample.
    const Bytes file =
        WavFile().chunk("fmt ", formatBody(1, 1, 8000, 16)).chunk("data", {0, 0x40, 9}, false).bytes();
    CWaveData w(testFile(file).c_str());
    ASSERT_TRUE(w.waveReady);
    EXPECT_EQ(w.sampleCount, 1u);
}

const Bytes kStereoFormat = formatBody(1, 2, 44100, 16);

// Frame i holds i on the left and -i on the right, so 1000 frames are 2000 samples.
Bytes stereoFrames(int frames)
{
    Bytes data;
    for (int i = 0; i < frames; ++i)
    {
        put16(data, static_cast<uint32_t>(i));
        put16(data, static_cast<uint32_t>(-i));
    }
    return data;
}

// Loop frames 100 and 200 come back as sample indices 200 and 400, each frame times two channels.
// The other sampler fields come back as written.
TEST(WaveData, SamplerLoopOfAStereoFile)
{
    const Bytes file = WavFile()
                           .chunk("fmt ", kStereoFormat)
                           .chunk("data", stereoFrames(1000))
                           .chunk("smpl", samplerBody(100, 200, 64))
                           .bytes();
    CWaveData w(testFile(file).c_str());
    ASSERT_TRUE(w.waveReady);
    EXPECT_EQ(w.sampleCount, 2000u);
    EXPECT_EQ(w.loopStart, 200u);
    EXPECT_EQ(w.loopEnd, 400u);
    EXPECT_EQ(w.loopCount, 1u);
    EXPECT_EQ(w.loopType, 1u);
    EXPECT_EQ(w.unityNote, 64u);
    EXPECT_EQ(w.pitchFraction, 0x80000000u);
    EXPECT_EQ(w.smpteFormat, 25u);
    EXPECT_EQ(w.smpteOffset, 0x01020304u);
}

TEST(WaveData, NoSamplerChunkLeavesTheSamplerFieldsZero)
{
    CWaveData w(testFile(goodStereoFile()).c_str());
    ASSERT_TRUE(w.waveReady);
    EXPECT_EQ(w.sampleCount, 8u);
    EXPECT_EQ(w.numChannels, 2u);
    EXPECT_EQ(w.sampleRate, 48000u);
    EXPECT_EQ(w.unityNote, 0u);
    EXPECT_EQ(w.loopCount, 0u);
    EXPECT_EQ(w.loopEnd, 0u);
}

struct LoopCase
{
    const char* name;
    Bytes file;
    uint32_t loopCount, loopType, loopStart, loopEnd;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveLoop : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P(WaveLoop, FirstLoopOfTheSamplerChunk)
{
    const LoopCase& c = GetParam();
    CWaveData w(testFile(c.file).c_str());
    ASSERT_TRUE(w.waveReady);
    EXPECT_EQ(w.loopCount, c.loopCount);
    EXPECT_EQ(w.loopType, c.loopType);
    EXPECT_EQ(w.loopStart, c.loopStart);
    EXPECT_EQ(w.loopEnd, c.loopEnd);
}

// A sampler chunk that ends after the loop count, followed by bytes of another chunk.
Bytes shortSampler()
{
    // 32 bytes end right after the loop-count field, so the count of 1 is present but no loop
    // record is.
    Bytes smpl = samplerBody(3, 4);
    smpl.resize(32);
    return smpl;
}

// before_the_data: the sampler chunk precedes the format, and its frames 1 and 2 still become 2
// and 4. clamped: 50 stereo frames are 100 samples, and start 0x80000001 and end 0xFFFFFFFF times
// 2 exceed 32 bits, so both rest on 98, the first sample of frame 49.
INSTANTIATE_TEST_SUITE_P(
    Placements, WaveLoop,
    ::testing::Values(
        LoopCase{"before_the_data",
                 WavFile()
                     .chunk("smpl", samplerBody(1, 2))
                     .chunk("fmt ", kStereoFormat)
                     .chunk("data", stereoFrames(10))
                     .bytes(),
                 1, 1, 2, 4},
        // Frames beyond the data (and products beyond 32 bits) rest on the last frame.
        LoopCase{"clamped_to_the_last_frame",
                 WavFile()
                     .chunk("fmt ", kStereoFormat)
                     .chunk("data", stereoFrames(50))
                     .chunk("smpl", samplerBody(0x80000001u, 0xFFFFFFFFu))
                     .bytes(),
                 1, 1, 98, 98},
        // The bytes after a short chunk belong to another chunk: no loop fields come from them.
        LoopCase{"short_chunk",
                 WavFile()
                     .chunk("fmt ", kStereoFormat)
                     .chunk("smpl", shortSampler())
                     .chunk("junk", Bytes(40, 0x05))
                     .chunk("data", stereoFrames(10))
                     .bytes(),
                 1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST(WaveData, EmptyDataChunkIsAnEmptySound)
{
    // A zero-length data chunk is accepted: waveReady is true with sampleCount 0.
    CWaveData w(testFile(fileWith(formatBody(1, 1, 8000, 16), {})).c_str());
    EXPECT_TRUE(w.waveReady);
    EXPECT_EQ(w.sampleCount, 0u);
}

TEST(WaveData, LargeFileIsReadWhole)
{
    // More than one staging block of 24-bit samples.
    const int count = 100000;
    // Each value is i * 83, at most 99999 * 83 = 8299917, which is below 0x800000, so every sample
    // is positive. Each is written as three little-endian bytes.
    Bytes data;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t v = static_cast<uint32_t>(i * 83) & 0xFFFFFFu;
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v >> 16));
    }
    CWaveData w(testFile(fileWith(formatBody(1, 1, 96000, 24), data)).c_str());
    ASSERT_TRUE(w.waveReady);
    ASSERT_EQ(w.sampleCount, static_cast<uint32_t>(count));
    // Every 997th sample is checked, so the checks spread over the whole file.
    for (int i = 0; i < count; i += 997)
    {
        // Mirrors the conversion: 24 bits placed at the top of a 32-bit word, divided by 2^31. For
        // example, i = 997 gives 82751 << 8 = 21184256, then 21184256 / 2^31.
        const int32_t v = static_cast<int32_t>((static_cast<uint32_t>(i * 83) & 0xFFFFFFu) << 8);
        ASSERT_EQ(w.samples[i], static_cast<float>(v / 2147483648.0)) << i;
    }
}

// Shared with testChooser: the path the chooser hands back, and whether it reports a confirmed
// choice.
std::string gChosen;
bool gChooserConfirms = false;
// Writes gChosen into path even when it reports a cancel; only the return value says whether a
// file was chosen.
bool testChooser(std::string& path)
{
    path = gChosen;
    return gChooserConfirms;
}

TEST(WaveData, DialogPathUsesTheInstalledChooser)
{
    CWaveData w(testFile(goodStereoFile()).c_str());
    ASSERT_TRUE(w.waveReady);

    // The chooser is static state shared by all CWaveData objects. With none installed the call
    // fails and clears waveReady, yet the samples and count from the earlier read remain.
    CWaveData::setFileChooser(nullptr); // no dialog available: nothing chosen
    EXPECT_FALSE(w.initWithUserWAVFile(nullptr));
    EXPECT_FALSE(w.waveReady);
    EXPECT_NE(w.samples, nullptr);
    EXPECT_EQ(w.sampleCount, 8u);

    CWaveData::setFileChooser(&testChooser);
    // A cancelled choice fails without reading, which leaves the eight samples in place.
    gChooserConfirms = false; // cancelled
    EXPECT_FALSE(w.initWithUserWAVFile(nullptr));
    EXPECT_EQ(w.sampleCount, 8u);

    Bytes mono;
    put16(mono, 0x4000);
    // One mono sample, 0x4000, so a successful pick shows as a single 0.5.
    gChosen = writeFile("dialog_choice.wav", fileWith(formatBody(1, 1, 8000, 16), mono));
    gChooserConfirms = true;
    EXPECT_TRUE(w.initWithUserWAVFile(nullptr));
    EXPECT_TRUE(w.waveReady);
    ASSERT_EQ(w.sampleCount, 1u);
    EXPECT_EQ(w.samples[0], 0.5f);
    // Uninstalls the chooser so that tests run after this one see none.
    CWaveData::setFileChooser(nullptr);
}

TEST(WaveData, FuzzCorpusIsReadSafely)
{
    // The fuzzer's seeds and any input it ever found a fault with: each is read without a fault
    // (the sanitizer build checks memory), and a second read of it gives the same result.
    const std::filesystem::path corpus =
        std::filesystem::path(VLK_SOURCE_DIR) / "tests/fuzz/corpus/wavedata";
    // files > 0 below makes an empty corpus fail instead of passing with no checks.
    ASSERT_TRUE(std::filesystem::is_directory(corpus));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
    {
        CWaveData w;
        // The return value must match waveReady. A refused input must leave the object empty, and
        // an accepted one must keep its loop end within the samples.
        const bool first = w.readWaveFile(entry.path().c_str());
        EXPECT_EQ(first, w.waveReady);
        if (!first)
            expectEmpty(w);
        else
            EXPECT_LE(w.loopEnd, w.sampleCount);
        // Reading the same file again into the same object must give the same answer, whatever the
        // first read left behind.
        EXPECT_EQ(w.readWaveFile(entry.path().c_str()), first) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}
} // namespace
