// The audio thread allocates nothing: a counting operator new watches every process call of an
// active Processor with the amplifier, through parameter changes, bypass, blocks without audio
// and state restores handed over from the main thread.
#include "VSTProcessor.h"
#include "binding_host_fakes.h"
#include "vst2/audioeffect.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>
#include "vst3/uncountedunknown.h"

namespace {
// Switched on only around each measured call, so allocations made by setup, state reads and the
// test's own vectors are never counted.
std::atomic<bool> gCounting{false};
// Reset to zero before each measured call and added to the test's running total afterwards; being
// atomic, it can also take increments from another thread without a data race.
std::atomic<long> gAllocations{0};
} // namespace

// Replaces the global operator new for the whole test binary; it counts only while gCounting is
// set and takes memory from malloc, so the counting itself never calls back into new.
void* operator new(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request is turned into one byte so that a distinct non-null pointer comes back
    // even where malloc(0) would return null.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // On failure it throws, as the standard operator new does, rather than returning null.
    throw std::bad_alloc();
}

// Pairs with the malloc in operator new; frees are not counted because only allocations are under
// test.
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form must also go to free, or sized deletes would hand malloc'd memory to the
// library's own delete.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::Processor;

namespace {

// Parameter changes with room reserved up front, so that filling them allocates nothing.
class Queue : public IParamValueQueue
{
public:
    ParamID id = 0;
    int32 count = 0;
    // Fixed room for eight points keeps each queue inside its Changes object, so adding points
    // never touches the heap.
    int32 offsets[8] = {};
    double values[8] = {};
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }
    tresult PLUGIN_API getPoint(int32 i, int32& offset, ParamValue& value) override
    {
        // An out-of-range index returns kResultFalse and leaves offset and value as they were.
        if (i < 0 || i >= count)
            return kResultFalse;
        offset = offsets[i];
        value = values[i];
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override
    {
        // A ninth point is refused and index is left unchanged.
        if (count == 8)
            return kResultFalse;
        offsets[count] = offset;
        values[count] = value;
        // Hands back the slot just filled, then advances; the first point lands at index 0 and
        // count becomes 1.
        index = count++;
        return kResultOk;
    }
    VLK_UNCOUNTED_UNKNOWN(IParamValueQueue)
};

class Changes : public IParameterChanges
{
public:
    // Sixty-four queues held inline; the tests empty them by setting used to 0 rather than
    // clearing the array.
    Queue queues[64];
    int32 used = 0;
    // Adds a single point at offset 0, reusing the id's queue if it was already added this block.
    void add(ParamID id, double v)
    {
        int32 index = 0;
        addParameterData(id, index)->addPoint(0, v, index);
    }
    int32 PLUGIN_API getParameterCount() override { return used; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 i) override
    {
        // Only the first used queues are visible; any other index gives nullptr.
        return i >= 0 && i < used ? &queues[i] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        // A linear search keeps ids unique within a block, so a repeated id gets its existing
        // queue back.
        for (int32 i = 0; i < used; ++i)
            if (queues[i].id == id) {
                index = i;
                return &queues[i];
            }
        if (used == 64)
            return nullptr;
        // A slot may hold points from an earlier block, so its count is reset here and those old
        // points are ignored.
        queues[used].id = id;
        queues[used].count = 0;
        index = used;
        return &queues[used++];
    }
    VLK_UNCOUNTED_UNKNOWN(IParameterChanges)
};

} // namespace

TEST(AudioThread, ProcessAllocatesNothing)
{
    // At 96 kHz the bypassed blocks run through the latency's delay.
    for (double rate : {48000.0, 96000.0}) {
        // Tags any failure with the sample rate, since both rates share one loop body.
        SCOPED_TRACE(rate);
        FUnknown* unknown = Processor::createInstance(nullptr);
        auto* proc = FCast<Processor>(static_cast<IAudioProcessor*>(unknown));
        ASSERT_TRUE(proc);
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
        // Announces 512-sample blocks; the largest block processed later is 64 + 7 * 63 = 505.
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        ASSERT_EQ(proc->setupProcessing(setup), kResultOk);
        ASSERT_EQ(proc->setActive(true), kResultOk);

        // The state is captured once before any processing, so every later restore reloads the
        // same state.
        MemoryStream saved;
        ASSERT_EQ(proc->getState(&saved), kResultOk);

        std::vector<float> inL(512, 0.1f), inR(512, -0.1f), outL(512), outR(512);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        AudioBusBuffers inBus;
        inBus.numChannels = 2;
        inBus.channelBuffers32 = in;
        AudioBusBuffers outBus;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = out;
        Changes changes;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;

        long allocations = 0;
        for (int block = 0; block < 64; ++block) {
            // Empties the queues by count alone; the three adds below refill slots 0 to 2.
            changes.used = 0;
            // Cycles ids 0 to 17 with values 0, 0.25, 0.5, 0.75 and 1; block 7, for example, sets
            // id 7 to 0.5.
            changes.add(static_cast<ParamID>(block % 18), (block % 5) / 4.0);
            // This id is 1.0 only where block % 7 == 3, that is, blocks 3, 10, 17 and so on.
            changes.add(0x808, block % 7 == 3 ? 1.0 : 0.0);
            changes.add(0x8005, 0.3);
            // Blocks 4, 13, 22 and onward restore state outside the counting window, so the
            // following process call must take it over without allocating.
            if (block % 9 == 4) {
                // A restore on the main thread, handed to the next block.
                saved.seek(0, IBStream::kIBSeekSet, nullptr);
                ASSERT_EQ(proc->setState(&saved), kResultOk);
            }
            // Blocks 5, 16, 27 and onward process zero samples; the other blocks grow from 64 to
            // 505 samples.
            data.numSamples = block % 11 == 5 ? 0 : 64 + 7 * block;
            // Blocks 6, 19, 32, 45 and 58 have no input bus at all; the pointer is put back after
            // the call.
            const bool noAudio = block % 13 == 6;
            data.inputs = noAudio ? nullptr : &inBus;
            gAllocations = 0;
            gCounting = true;
            EXPECT_EQ(proc->process(data), kResultOk);
            gCounting = false;
            // The counts are summed so one expectation covers all 64 blocks.
            allocations += gAllocations.load();
            data.inputs = &inBus;
        }
        EXPECT_EQ(allocations, 0);

        // Tears down in reverse order of setup; release drops the reference returned by
        // createInstance.
        proc->setActive(false);
        proc->terminate();
        unknown->release();
    }
}

// Offline blocks longer than the chain takes, with changes inside them, and silence past the
// tail: the pieces and the silence are made of what the processor already holds.
TEST(AudioThread, LongBlocksAndSilenceAllocateNothing)
{
    FUnknown* unknown = Processor::createInstance(nullptr);
    auto* proc = FCast<Processor>(static_cast<IAudioProcessor*>(unknown));
    ASSERT_TRUE(proc);
    ASSERT_EQ(proc->initialize(nullptr), kResultOk);
    // Each block is announced and processed at 65536 samples.
    constexpr int32 kLong = 65536;
    ProcessSetup setup{kOffline, kSample32, kLong, 44100.0};
    ASSERT_EQ(proc->setupProcessing(setup), kResultOk);
    ASSERT_EQ(proc->setActive(true), kResultOk);

    std::vector<float> inL(kLong), inR(kLong), outL(kLong), outR(kLong);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    Changes changes;
    vlk::test::StereoBlock buffers(in, out, kLong, &changes, nullptr);
    ProcessData& data = buffers.data;
    data.processMode = kOffline;

    long allocations = 0;
    // Sound, then silence longer than the tail (3.6 s), then sound again.
    for (int block = 0; block < 8; ++block) {
        // Blocks 0, 1 and 7 carry sound; blocks 2 to 6 are zero, five blocks of about 1.49 s each
        // at 44100 Hz, well past the tail.
        const bool sound = block < 2 || block == 7;
        std::fill(inL.begin(), inL.end(), sound ? 0.1f : 0.f);
        std::fill(inR.begin(), inR.end(), sound ? -0.1f : 0.f);
        changes.used = 0;
        int32 index = 0;
        IParamValueQueue* gain = changes.addParameterData(0, index);
        // Four points for parameter 0 per block, shifted by the block number; (offset % 3) / 2
        // gives the values 0, 1, 1 and 0.5.
        for (int32 offset : {0, 5000, 20000, 40000})
            gain->addPoint(offset + block, (offset % 3) / 2.0, index);
        // Changes mid-block at sample 30000, with the value 1.0 only in block 1.
        changes.addParameterData(0x808, index)->addPoint(30000, block == 1 ? 1.0 : 0.0, index);
        changes.addParameterData(14, index)->addPoint(50000, 0.5, index);
        // Block 5 is 17 samples shorter than the announced length.
        data.numSamples = block == 5 ? kLong - 17 : kLong;
        gAllocations = 0;
        gCounting = true;
        EXPECT_EQ(proc->process(data), kResultOk);
        gCounting = false;
        allocations += gAllocations.load();
    }
    EXPECT_EQ(allocations, 0);
    // After block 7, which carries sound, the output bus must report no silent channels.
    EXPECT_EQ(buffers.outBus.silenceFlags, 0u);

    proc->setActive(false);
    proc->terminate();
    unknown->release();
}

// The VST 2 entry's processing: parameters set by the host, blocks longer than announced, and a
// program chosen between blocks.
TEST(AudioThread, Vst2ProcessAllocatesNothing)
{
    // This captureless lambda converts to the callback pointer type; it answers the host-version
    // query with a fixed number and returns 0 for every other opcode.
    audioMasterCallback host = [](vst_effect*, int32_t opcode, int32_t, intptr_t, void*,
                                  float) -> intptr_t { return opcode == kHostVersion ? 2400 : 0; };
    AudioEffect* effect = createEffectInstance(host);
    ASSERT_NE(effect, nullptr);
    vst_effect* fx = effect->getEffect();
    // Every opcode is sent with index 0 and a null pointer; value and opt carry the arguments.
    auto dispatch = [fx](int32_t opcode, intptr_t value, float opt) {
        return fx->control(fx, static_cast<VST_EFFECT_OPCODE>(opcode), 0, value, nullptr, opt);
    };
    dispatch(kEffSetSampleRate, 0, 48000.f);
    dispatch(kEffSetBlockSize, 256, 0.f);
    dispatch(kEffMainsChanged, 1, 0.f);

    // The 1000-sample buffers let some blocks exceed the announced 256.
    std::vector<float> inL(1000, 0.1f), inR(1000, -0.1f), outL(1000), outR(1000);
    const float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    long allocations = 0;
    for (int block = 0; block < 32; ++block) {
        // Blocks 5, 13, 21 and 29 choose a program outside the counting window.
        if (block % 8 == 5)
            dispatch(kEffSetProgram, 0, 0.f);
        gAllocations = 0;
        gCounting = true;
        // Parameter sets fall inside the counting window along with processing.
        fx->set_parameter(fx, static_cast<uint32_t>(block % 18), (block % 5) / 4.f);
        fx->set_parameter(fx, 23, block % 7 == 3 ? 1.f : 0.f);
        // Blocks 1, 5, 9 and onward ask for 1000 samples; the other blocks run 64 + 7 * block
        // samples, up to 281 at block 31.
        fx->process_float(fx, in, out, block % 4 == 1 ? 1000 : 64 + 7 * block);
        gCounting = false;
        allocations += gAllocations.load();
    }
    EXPECT_EQ(allocations, 0);
    dispatch(kEffClose, 0, 0.f);
}
