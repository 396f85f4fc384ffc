// The framework's audio path with a plug-in that records what reaches it: per-frame processing
// with events at their offsets, the MIDI parameters, meters, host timing and output-only
// plug-ins. The amplifier uses only the block path; any plug-in on the framework may use these.
#include "VSTProcessor.h"
#include "binding_host_fakes.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::Processor;
using namespace vlk::test;

namespace {

// A float control "Level" (id 7) from 0 to 10 on `value`.
CUICtrl levelControl(float* value)
{
    CUICtrl level;
    level.kind = kCtrlContinuous;
    level.ctrlId = 7;
    level.valueType = kValueFloat;
    level.lowLimit = 0.f;
    level.highLimit = 10.f;
    level.pFloat = value;
    level.setLabel("Level");
    return level;
}

// A plug-in with one float control and two meters that logs every hook the binding calls.
class SpyPlugIn : public CPlugIn
{
public:
    SpyPlugIn(bool blockMode, bool outputOnly)
    {
        m_blockProcessing = blockMode;
        m_outputOnly = outputOnly;
        m_controlList.append(levelControl(&m_level));
        for (float* meter : {&m_meterA, &m_meterB}) {
            CUICtrl m;
            m.kind = kCtrlMeter;
            m.ctrlId = 8;
            m.valueType = kValueNone;
            m.pMeter = meter;
            m.setLabel("Meter");
            m_controlList.append(m);
        }
        buildControlTables();
    }

    bool processAudioFrame(float* in, float* out, unsigned, unsigned outChannels) override
    {
        log.push_back("frame");
        out[0] = 2.f * in[0] + m_hum;
        if (outChannels == 2)
            out[1] = 2.f * in[1] + m_hum;
        return true;
    }
    bool processVSTAudioBuffer(float**, float**, unsigned channels, int frames) override
    {
        log.push_back("block " + std::to_string(channels) + " " + std::to_string(frames));
        return true;
    }
    bool userInterfaceChange(int id) override
    {
        log.push_back("ui " + std::to_string(id));
        return true;
    }
    bool midiNoteOn(unsigned ch, unsigned note, unsigned vel) override
    {
        log.push_back("on " + std::to_string(ch) + " " + std::to_string(note) + " " +
                      std::to_string(vel));
        return true;
    }
    bool midiNoteOff(unsigned ch, unsigned note, unsigned vel, bool all) override
    {
        log.push_back("off " + std::to_string(ch) + " " + std::to_string(note) + " " +
                      std::to_string(vel) + (all ? " all" : ""));
        return true;
    }
    bool midiModWheel(unsigned ch, unsigned value) override
    {
        log.push_back("wheel " + std::to_string(ch) + " " + std::to_string(value));
        return true;
    }
    bool midiPitchBend(unsigned ch, int value, float normalized) override
    {
        log.push_back("bend " + std::to_string(ch) + " " + std::to_string(value) + " " +
                      std::to_string(normalized));
        return true;
    }
    bool midiMessage(unsigned char ch, unsigned char status, unsigned char d1,
                     unsigned char d2) override
    {
        log.push_back("msg " + std::to_string(ch) + " " + std::to_string(status) + " " +
                      std::to_string(d1) + " " + std::to_string(d2));
        return true;
    }
    void processSorbelMessage(unsigned code, PROCESS_INFO& info) override
    {
        if (code == kMsgHostTiming) {
            log.push_back(info.hostTiming ? "time " + std::to_string(info.hostTiming->samplePosition)
                                          : "time none");
        }
        CPlugIn::processSorbelMessage(code, info);
    }

    std::vector<std::string> log;
    float m_hum = 0.f; // added to every output sample of a frame
    float m_level = 1.f;
    float m_meterA = 0.25f;
    float m_meterB = 0.75f;
};

// A plug-in with an input and a 1 ms tail that sounds from notes: from a note-on it adds 0.5
// to its input, from the note-off 0.25 (a release that never ends). Per frame, or in blocks that
// pull the events of each offset through the binding's MIDI event list.
class NotePlugIn : public CPlugIn
{
public:
    explicit NotePlugIn(bool blockMode)
    {
        m_blockProcessing = blockMode;
        m_optionFloats[1] = 1.f;
        buildControlTables();
    }
    bool midiNoteOn(unsigned, unsigned, unsigned) override
    {
        m_level = 0.5f;
        return true;
    }
    bool midiNoteOff(unsigned, unsigned, unsigned, bool) override
    {
        m_level = 0.25f;
        return true;
    }
    void processSorbelMessage(unsigned code, PROCESS_INFO& info) override
    {
        if (code == kMsgMidiEventList)
            m_events = info.midiEventList;
        CPlugIn::processSorbelMessage(code, info);
    }
    bool processAudioFrame(float* in, float* out, unsigned, unsigned outChannels) override
    {
        for (unsigned c = 0; c < outChannels; ++c)
            out[c] = in[c] + m_level;
        return true;
    }
    bool processVSTAudioBuffer(float** in, float** out, unsigned channels, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            if (m_events)
                m_events->fireMidiEvent(static_cast<unsigned>(i));
            for (unsigned c = 0; c < channels; ++c)
                out[c][i] = in[c][i] + m_level;
        }
        return true;
    }

private:
    IMidiEventList* m_events = nullptr;
    float m_level = 0.f;
};

// A plug-in stating a latency of 5 samples whose output, on each channel, answers the input of
// the last 10 as a rate conversion's does, symmetric about its latency:
// y[t] = x[t] / 4 + x[t - 5] / 2 + x[t - 10] / 4. After bypassed blocks (activate(true)) it starts
// from silence, as a rate conversion starts afresh. It states a 1 ms tail and takes its Level
// control's values sample-accurately. Per frame or in blocks (where it pulls the block's events),
// it notes the input sample it is handed after each note-on and at each change of Level.
class ConversionPlugIn : public CPlugIn
{
public:
    static constexpr int kLatency = 5;

    explicit ConversionPlugIn(bool blockMode)
    {
        m_blockProcessing = blockMode;
        m_optionFloats[0] = kLatency;
        m_optionFloats[1] = 1.f;
        m_optionInts[5] = 1;
        m_controlList.append(levelControl(&m_level));
        buildControlTables();
    }
    // The response of each channel to a sample, in this order of operations.
    static float respond(float x, float x5, float x10)
    {
        return 0.25f * x + 0.5f * x5 + 0.25f * x10;
    }

    bool activate(bool active) override
    {
        if (active)
            m_history = {};
        return true;
    }
    void processSorbelMessage(unsigned code, PROCESS_INFO& info) override
    {
        if (code == kMsgMidiEventList)
            m_events = info.midiEventList;
        CPlugIn::processSorbelMessage(code, info);
    }
    bool midiNoteOn(unsigned, unsigned, unsigned) override
    {
        m_noted = true;
        return true;
    }
    bool processAudioFrame(float* in, float* out, unsigned, unsigned channels) override
    {
        frame(in[0], in[1], out[0], out[1], channels);
        return true;
    }
    bool processVSTAudioBuffer(float** in, float** out, unsigned channels, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            if (m_events)
                m_events->fireMidiEvent(static_cast<unsigned>(i));
            float unused = 0.f;
            frame(in[0][i], in[1][i], out[0][i], channels == 2 ? out[1][i] : unused, channels);
        }
        return true;
    }

    std::vector<float> notesAt;                    // the input sample after each note-on
    std::vector<std::pair<float, float>> levelsAt; // each new Level and the input sample

private:
    void frame(float x0, float x1, float& y0, float& y1, unsigned channels)
    {
        const float before = m_level;
        doVSTSampleAccurateParamUpdates();
        if (m_level != before)
            levelsAt.emplace_back(m_level, x0);
        if (m_noted)
            notesAt.push_back(x0);
        m_noted = false;
        // Both inputs are read before an output is written: in place they are the same buffers.
        const float x[2] = {x0, x1};
        for (unsigned c = 0; c < 2; ++c) {
            auto& h = m_history[c];
            const float y = respond(x[c], h[kLatency - 1], h[2 * kLatency - 1]);
            std::copy_backward(h.begin(), h.end() - 1, h.end());
            h[0] = x[c];
            if (c == 0)
                y0 = y;
            else if (channels == 2)
                y1 = y;
        }
    }

    // The input before the current sample on each channel, the newest first.
    std::array<std::array<float, 2 * kLatency>, 2> m_history{};
    IMidiEventList* m_events = nullptr;
    bool m_noted = false;
    float m_level = 1.f;
};

// A block for the tests of the bypass delay: every input sample numbered by its time (0 where
// silent), negative on channel 1, and appended to `heard` as the plug-in reads it (channel 0's
// on both for a mono input). In place, the outputs are the input buffers (channel 1's own with
// a stereo input only); else buffers of not-a-number.
struct NumberedBlock
{
    NumberedBlock(std::vector<float> (&heard)[2], int32 frames, bool inPlace, bool monoInput,
                  bool silent = false)
        : n(static_cast<size_t>(frames))
    {
        const size_t t0 = heard[0].size();
        for (int c = 0; c < 2; ++c) {
            x[c].resize(n);
            y[c].assign(n, std::nanf(""));
        }
        for (size_t i = 0; i < n; ++i) {
            x[0][i] = silent ? 0.f : static_cast<float>(t0 + i + 1);
            x[1][i] = -x[0][i];
            heard[0].push_back(x[0][i]);
            heard[1].push_back(x[monoInput ? 0 : 1][i]);
        }
        inputs[0] = x[0].data();
        inputs[1] = x[1].data();
        outputs[0] = inPlace ? x[0].data() : y[0].data();
        outputs[1] = inPlace && !monoInput ? x[1].data() : y[1].data();
        channels = monoInput ? 1 : 2;
    }
    // Through the processor with the block's changes and events.
    tresult process(Processor* proc, Changes& changes, Events& events)
    {
        StereoBlock block(inputs, outputs, static_cast<int32>(n), &changes, &events);
        block.inBus.numChannels = channels;
        return proc->process(block.data);
    }

    size_t n;
    std::vector<float> x[2], y[2];
    float* inputs[2];
    float* outputs[2];
    int32 channels;
};

AudioBusBuffers buses(float** channels)
{
    AudioBusBuffers b;
    b.numChannels = 2;
    b.channelBuffers32 = channels;
    return b;
}

// One spy plug-in behind an initialized, active Processor, and stereo blocks through it.
class AudioPath : public ::testing::Test
{
protected:
    void make(bool blockMode, bool outputOnly = false,
              const std::function<void(SpyPlugIn&)>& configure = nullptr)
    {
        spy = new SpyPlugIn(blockMode, outputOnly);
        if (configure)
            configure(*spy);
        bind(spy);
        spy->log.clear();
    }
    void bind(CPlugIn* plugIn)
    {
        proc = new Processor(plugIn);
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
        ASSERT_EQ(proc->setActive(true), kResultOk);
    }
    void TearDown() override
    {
        if (proc) {
            proc->setActive(false);
            proc->terminate();
            proc->release();
        }
    }
    tresult run(int32 n, ProcessContext* context = nullptr)
    {
        inL.assign(static_cast<size_t>(n), 0.5f * inputLevel);
        inR.assign(static_cast<size_t>(n), -0.25f * inputLevel);
        outL.assign(static_cast<size_t>(n), 0.f);
        outR.assign(static_cast<size_t>(n), 0.f);
        in[0] = inL.data();
        in[1] = inR.data();
        out[0] = outL.data();
        out[1] = outR.data();
        StereoBlock block(in, out, n, &changes, &events);
        block.data.outputParameterChanges = &outChanges;
        block.data.processContext = context;
        tresult result = proc->process(block.data);
        silenceFlags = block.outBus.silenceFlags;
        changes.queues.clear();
        events.events.clear();
        return result;
    }
    std::vector<std::string> logged(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : spy->log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    SpyPlugIn* spy = nullptr;
    Processor* proc = nullptr;
    Changes changes;
    Changes outChanges;
    Events events;
    std::vector<float> inL, inR, outL, outR;
    float* in[2];
    float* out[2];
    float inputLevel = 1.f; // 0: blocks of silence
    uint64 silenceFlags = 0;
};

} // namespace

TEST_F(AudioPath, PerFrameModeDeliversEventsAtTheirOffsets)
{
    make(false);
    events.noteOn(0, 60, 1.f);
    events.noteOn(0, 64, 0.5f);
    events.noteOn(0, 67, 0.25f);
    events.noteOn(2, 72, 0.1f);
    events.noteOn(9, 40, 1.f); // past the block: never delivered
    ASSERT_EQ(run(4), kResultOk);
    const std::vector<std::string> expected = {
        "on 0 60 127", "on 0 64 63", "on 0 67 31", "frame", "time none", "frame", "time none",
        "on 0 72 12",  "frame",      "time none",  "frame", "time none"};
    EXPECT_EQ(spy->log, expected);
    EXPECT_EQ(outL, std::vector<float>(4, 1.f));
    EXPECT_EQ(outR, std::vector<float>(4, -0.5f));

    // A list out of offset order stops delivery at the first event that is behind.
    spy->log.clear();
    events.noteOn(2, 50, 1.f);
    events.noteOn(1, 51, 1.f);
    events.noteOn(3, 52, 1.f);
    ASSERT_EQ(run(4), kResultOk);
    EXPECT_EQ(logged("on"), std::vector<std::string>{"on 0 50 127"});
}

// Velocities outside 0..1 (or not a number) from a host reach the hook inside the MIDI range.
TEST_F(AudioPath, PerFrameVelocitiesStayInsideTheMidiRange)
{
    make(false);
    for (float v : {-0.5f, std::nanf(""), 2.0f, 0.999f})
        events.noteOn(0, 60, v);
    ASSERT_EQ(run(1), kResultOk);
    EXPECT_EQ(logged("on"), (std::vector<std::string>{"on 0 60 0", "on 0 60 0", "on 0 60 127",
                                                      "on 0 60 126"}));
}

TEST_F(AudioPath, MidiParametersReachTheMidiHooks)
{
    make(true);
    struct Case
    {
        ParamID id;
        double value;
        std::string call;
    } cases[] = {
        {0x800, 0.0, "bend 0 -8192 -1.000000"},
        {0x800, 0.5, "bend 0 0 0.000000"},
        {0x800, 1.0, "bend 0 8191 1.000000"},
        {0x801, 1.0, "wheel 0 127"},
        {0x802, 0.5, "msg 0 176 7 63"},
        {0x803, 0.0, "msg 0 176 10 0"},
        {0x804, 1.0, "msg 0 176 11 127"},
        {0x805, 0.6, "msg 0 176 64 127"},
        {0x805, 0.5, "msg 0 176 64 0"},
        {0x806, 1.0, "msg 0 208 127 0"},
        {0x807, 0.0, "off 0 0 0 all"},
        {0x8000, 0.0, "ui 50"},
        {0x8002, 1.0, "ui 52"},
        {0, 0.25, "ui 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        spy->log.clear();
        changes.queues.emplace_back(c.id, std::vector<std::pair<int32, double>>{{0, c.value}});
        ASSERT_EQ(run(8), kResultOk);
        ASSERT_GE(spy->log.size(), 1u);
        EXPECT_EQ(spy->log.front(), c.call);
    }
    EXPECT_EQ(spy->m_level, 2.5f);
}

TEST_F(AudioPath, EmptyQueueDoesNotDropTheChangesAfterIt)
{
    make(true);
    changes.queues.emplace_back(0x808, std::vector<std::pair<int32, double>>{});
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{0, 0.4}});
    ASSERT_EQ(run(8), kResultOk);
    EXPECT_EQ(spy->m_level, 4.f);
}

// A host's changes whose counts claim more than it holds: the list claims 2^31 - 1 queues and
// each queue as many points, while it holds only the queues and points given. Past them it
// refuses every read, or answers every index: a queue with its last point (an index clamped)
// or with a point that is not a number at the last point's offset, the list with its first
// queue. Every read is counted.
class ClaimingChanges : public IParameterChanges
{
public:
    static constexpr int32 kClaimed = std::numeric_limits<int32>::max();
    enum class Past { Refused, LastPoint, NotANumber, FirstQueue };

    class ClaimingQueue : public IParamValueQueue
    {
    public:
        ClaimingQueue(ParamID id, std::vector<std::pair<int32, double>> points, Past past,
                      int64_t& reads)
            : id(id), points(std::move(points)), past(past), reads(&reads)
        {
        }
        ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return kClaimed; }
        tresult PLUGIN_API getPoint(int32 i, int32& offset, ParamValue& value) override
        {
            ++*reads;
            if (i < 0 || points.empty())
                return kResultFalse;
            const size_t held = std::min(static_cast<size_t>(i), points.size() - 1);
            if (held != static_cast<size_t>(i) && past != Past::LastPoint &&
                past != Past::NotANumber)
                return kResultFalse;
            offset = points[held].first;
            value = held != static_cast<size_t>(i) && past == Past::NotANumber
                        ? std::nan("")
                        : points[held].second;
            return kResultOk;
        }
        tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
        VLK_UNCOUNTED_UNKNOWN(IParamValueQueue)

    private:
        ParamID id;
        std::vector<std::pair<int32, double>> points;
        Past past;
        int64_t* reads;
    };

    explicit ClaimingChanges(Past past = Past::Refused) : past(past) {}
    void add(ParamID id, std::vector<std::pair<int32, double>> points)
    {
        queues.emplace_back(id, std::move(points), past, reads);
    }
    int32 PLUGIN_API getParameterCount() override { return kClaimed; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 i) override
    {
        ++reads;
        if (i >= 0 && static_cast<size_t>(i) < queues.size())
            return &queues[static_cast<size_t>(i)];
        return i >= 0 && past == Past::FirstQueue && !queues.empty() ? &queues.front() : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override
    {
        return nullptr;
    }
    VLK_UNCOUNTED_UNKNOWN(IParameterChanges)

    int64_t reads = 0;

private:
    Past past;
    std::deque<ClaimingQueue> queues;
};

// A host whose counts claim billions of queues and points, with a few behind them, costs the
// block what it can use, whole or in pieces, whether it refuses the reads past what it holds
// or answers them all: a few reads for each sample and queue at most, and the block applies
// what the same changes with honest counts apply (the last finite point, not-a-number points
// passed over), the changes after a queue that claims too much included.
TEST_F(AudioPath, CountsLargerThanTheHostHoldsCostWhatItHolds)
{
    using Past = ClaimingChanges::Past;
    const double nan = std::nan("");
    const struct
    {
        const char* name;
        std::vector<std::pair<int32, double>> level; // the Level control's points
        Past past; // what the host answers past the points and queues it holds
        float applied;
    } cases[] = {
        {"last point finite", {{0, 0.1}, {5, 0.3}, {9, 0.4}}, Past::Refused, 4.f},
        {"last point not a number", {{0, 0.1}, {5, 0.3}, {9, nan}}, Past::Refused, 3.f},
        {"no point finite", {{0, nan}, {9, nan}}, Past::Refused, 1.f}, // the level made stays
        {"index clamped to the last point", {{0, 0.1}, {5, 0.3}, {9, 0.4}}, Past::LastPoint, 4.f},
        {"billions of points not a number", {{0, 0.1}, {5, 0.3}}, Past::NotANumber, 3.f},
        {"every point not a number", {{0, nan}}, Past::NotANumber, 1.f},
        {"every index the first queue", {{0, 0.1}, {5, 0.3}, {9, 0.4}}, Past::FirstQueue, 4.f},
    };
    for (const auto& c : cases) {
        for (int32 n : {64, 20000}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " samples");
            make(true);
            ClaimingChanges claiming(c.past);
            claiming.add(0, c.level);
            claiming.add(0x801, {{2, 1.0}});
            std::vector<float> x(static_cast<size_t>(n), 0.5f), y[2];
            for (auto& channel : y)
                channel.assign(static_cast<size_t>(n), 0.f);
            float* inputs[2] = {x.data(), x.data()};
            float* outputs[2] = {y[0].data(), y[1].data()};
            StereoBlock block(inputs, outputs, n, &claiming, &events);
            ASSERT_EQ(proc->process(block.data), kResultOk);
            // Bounded by the block, never by the claims: at most a few reads for each sample
            // and queue (256 of them for a list that answers every index).
            EXPECT_LE(claiming.reads, 16 * (n + 64)) << claiming.reads;
            if (c.past == Past::Refused) {
                EXPECT_LE(claiming.reads, 256) << claiming.reads;
            }
            EXPECT_EQ(spy->m_level, c.applied);
            EXPECT_EQ(logged("wheel"), std::vector<std::string>{"wheel 0 127"});

            // The same changes with honest counts.
            AudioPath::TearDown();
            make(true);
            changes.queues.emplace_back(0, c.level);
            changes.queues.emplace_back(0x801, std::vector<std::pair<int32, double>>{{2, 1.0}});
            ASSERT_EQ(run(n), kResultOk);
            EXPECT_EQ(spy->m_level, c.applied);
            AudioPath::TearDown();
            proc = nullptr;
        }
    }
}

// A host's event list that claims 2^31 - 1 events and answers every index: past the events it
// holds, with its last one again, or with its events again from the first (out of offset
// order). Every read is counted.
class ClaimingEvents : public IEventList
{
public:
    enum class Past { LastEvent, FromTheFirst };

    ClaimingEvents(std::vector<Event> events, Past past) : events(std::move(events)), past(past)
    {
    }
    int32 PLUGIN_API getEventCount() override { return std::numeric_limits<int32>::max(); }
    tresult PLUGIN_API getEvent(int32 i, Event& e) override
    {
        ++reads;
        if (i < 0)
            return kResultFalse;
        const size_t k = static_cast<size_t>(i);
        e = events[past == Past::LastEvent ? std::min(k, events.size() - 1) : k % events.size()];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event&) override { return kResultFalse; }
    VLK_UNCOUNTED_UNKNOWN(IEventList)

    int64_t reads = 0;

private:
    std::vector<Event> events;
    Past past;
};

// An event list that answers every index of a count of billions costs the block what it can
// use, per frame and in blocks, whole and in many pieces (a change every 300 samples), where
// the tail's scan, the delivery at each offset and the plug-in's own MIDI list each read it.
// A list that repeats its last event plays as the same list with an honest count does.
TEST_F(AudioPath, EventListsAnsweringEveryIndexCostWhatTheBlockUses)
{
    using Past = ClaimingEvents::Past;
    Events held;
    held.noteOn(10, 60, 1.f);
    held.noteOff(100, 60, 0.f);
    // Silent input through a fresh plug-in that sounds from notes; the left output.
    auto render = [&](bool blockMode, int32 n, IEventList* list) {
        bind(new NotePlugIn(blockMode));
        Changes pieces;
        pieces.queues.emplace_back(0x7000, std::vector<std::pair<int32, double>>{});
        for (int32 at = 300; at < n; at += 300)
            pieces.queues.back().points.emplace_back(at, 0.5);
        std::vector<float> x(static_cast<size_t>(n), 0.f), y[2];
        for (auto& channel : y)
            channel.assign(static_cast<size_t>(n), -1.f);
        float* inputs[2] = {x.data(), x.data()};
        float* outputs[2] = {y[0].data(), y[1].data()};
        StereoBlock block(inputs, outputs, n, &pieces, list);
        EXPECT_EQ(proc->process(block.data), kResultOk);
        AudioPath::TearDown();
        proc = nullptr;
        return y[0];
    };
    for (bool blockMode : {false, true}) {
        for (int32 n : {256, 20000}) {
            for (Past past : {Past::LastEvent, Past::FromTheFirst}) {
                SCOPED_TRACE(std::string(blockMode ? "block" : "per frame") + ", " +
                             std::to_string(n) + " samples, " +
                             (past == Past::LastEvent ? "last event" : "from the first"));
                ClaimingEvents claiming(held.events, past);
                const std::vector<float> y = render(blockMode, n, &claiming);
                // Bounded by the block, never by the claim.
                EXPECT_LE(claiming.reads, 100 * (int64_t{n} + 2048)) << claiming.reads;
                if (past == Past::LastEvent) {
                    EXPECT_EQ(y, render(blockMode, n, &held));
                } else {
                    for (float v : y)
                        ASSERT_TRUE(v == 0.f || v == 0.5f || v == 0.25f) << v;
                }
            }
        }
    }
}

TEST_F(AudioPath, MetersReportOnePointEach)
{
    make(false);
    ASSERT_EQ(run(4), kResultOk);
    ASSERT_EQ(outChanges.queues.size(), 2u);
    EXPECT_EQ(outChanges.queues[0].id, 1u);
    EXPECT_EQ(outChanges.queues[1].id, 2u);
    EXPECT_EQ(outChanges.queues[0].points,
              (std::vector<std::pair<int32, double>>{{0, 0.25}}));
    EXPECT_EQ(outChanges.queues[1].points,
              (std::vector<std::pair<int32, double>>{{1, 0.75}}));

    // Block mode and bypass report 0.0.
    AudioPath::TearDown();
    outChanges.queues.clear();
    make(true);
    ASSERT_EQ(run(4), kResultOk);
    ASSERT_EQ(outChanges.queues.size(), 2u);
    EXPECT_EQ(outChanges.queues[1].points, (std::vector<std::pair<int32, double>>{{1, 0.0}}));
    // The meters are read-only parameters that show decibels.
    ParameterInfo info{};
    ASSERT_EQ(proc->getParameterInfoByTag(1, info), kResultOk);
    EXPECT_EQ(info.flags, ParameterInfo::kIsReadOnly);
}

TEST_F(AudioPath, HostTiming)
{
    make(true);
    ProcessContext ctx{};
    ctx.projectTimeSamples = -1;
    ctx.tempo = 99.0;
    ctx.timeSigNumerator = 3;
    ctx.timeSigDenominator = 8;
    ASSERT_EQ(run(16, &ctx), kResultOk);
    EXPECT_EQ(logged("time"), std::vector<std::string>{"time 4294967295"});
    EXPECT_EQ(spy->m_hostTiming.tempo, 99.0);
    EXPECT_EQ(spy->m_hostTiming.timeSigNumerator, 3.f);
    EXPECT_EQ(spy->m_hostTiming.timeSigDenominator, 8u);

    // Without a context a block-mode plug-in hears nothing about time.
    spy->log.clear();
    ASSERT_EQ(run(16), kResultOk);
    EXPECT_TRUE(logged("time").empty());
    EXPECT_EQ(logged("block"), std::vector<std::string>{"block 2 16"});
}

TEST_F(AudioPath, OutputOnlyPlugIn)
{
    make(true, true);
    EXPECT_EQ(proc->getBusCount(kAudio, kInput), 0);
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ(proc->setBusArrangements(nullptr, 0, &stereo, 1), kResultTrue);
    EXPECT_EQ(proc->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(proc->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);

    // No input buffers needed; bypass does not apply.
    changes.queues.emplace_back(0x808, std::vector<std::pair<int32, double>>{{0, 1.0}});
    outL.assign(8, 0.f);
    outR.assign(8, 0.f);
    out[0] = outL.data();
    out[1] = outR.data();
    AudioBusBuffers outBus = buses(out);
    ProcessData data{};
    data.numSamples = 8;
    data.numOutputs = 1;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(proc->process(data), kResultOk);
    EXPECT_EQ(logged("block"), std::vector<std::string>{"block 2 8"});
}

// A host block longer than a plug-in takes at once reaches it in pieces: a new one at each
// parameter change, whose changes are applied at its start, and after at most 8192 samples.
// Each piece hears the host's position at its first sample; the meters report once per block.
TEST_F(AudioPath, LongBlockGoesInPiecesThatStartAtItsChanges)
{
    make(true);
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{3000, 0.2},
                                                                         {10000, 0.4}});
    changes.queues.emplace_back(0x801, std::vector<std::pair<int32, double>>{{15000, 1.0}});
    ProcessContext ctx{};
    ctx.projectTimeSamples = 1000;
    ASSERT_EQ(run(30000, &ctx), kResultOk);
    const std::vector<std::string> expected = {
        "time 1000",  "block 2 3000", "ui 7",  "time 4000",  "block 2 7000",
        "ui 7",       "time 11000",   "block 2 5000", "wheel 0 127", "time 16000",
        "block 2 8192", "time 24192", "block 2 6808"};
    EXPECT_EQ(spy->log, expected);
    EXPECT_EQ(spy->m_level, 4.f);
    ASSERT_EQ(outChanges.queues.size(), 2u);
    EXPECT_EQ(outChanges.queues[0].points, (std::vector<std::pair<int32, double>>{{0, 0.0}}));

    // A host's points out of order are taken in list order, those outside the block at its
    // nearest end.
    spy->log.clear();
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{
                                       {9000, 0.1}, {-5, 0.3}, {20000, 0.6}, {40000, 0.9}});
    ASSERT_EQ(run(20000), kResultOk);
    EXPECT_EQ(spy->log, (std::vector<std::string>{"block 2 8192", "block 2 808", "ui 7",
                                                  "block 2 8192", "block 2 2807", "ui 7",
                                                  "block 2 1"}));
    EXPECT_EQ(spy->m_level, 9.f);
}

// In a long block, per-frame events keep their offsets from piece to piece; a piece that a
// bypass change makes bypassed passes the input and drops its events, and the events after it
// still arrive.
TEST_F(AudioPath, LongBlockKeepsEventOffsetsAcrossItsPieces)
{
    make(false);
    for (int32 offset : {5, 9000, 15000})
        events.noteOn(offset, 60, 1.f);
    changes.queues.emplace_back(0x808, std::vector<std::pair<int32, double>>{{8500, 1.0},
                                                                             {12000, 0.0}});
    ASSERT_EQ(run(20000), kResultOk);
    std::vector<size_t> framesBefore;
    size_t frames = 0;
    for (const std::string& line : spy->log) {
        if (line == "frame")
            ++frames;
        else if (line.rfind("on ", 0) == 0)
            framesBefore.push_back(frames);
    }
    EXPECT_EQ(framesBefore, (std::vector<size_t>{5, 15000 - (12000 - 8500)}));
    EXPECT_EQ(frames, 20000u - (12000 - 8500));
    for (size_t i : {0u, 8499u, 8500u, 11999u, 12000u, 19999u}) {
        const bool bypassed = i >= 8500 && i < 12000;
        EXPECT_EQ(outL[i], bypassed ? 0.5f : 1.f) << i;
        EXPECT_EQ(outR[i], bypassed ? -0.25f : -0.5f) << i;
    }
    // The meters report once, as the last piece left them.
    ASSERT_EQ(outChanges.queues.size(), 2u);
    EXPECT_EQ(outChanges.queues[1].points, (std::vector<std::pair<int32, double>>{{1, 0.75}}));
}

// Silent input for longer than the tail a plug-in states gives exact silence, flagged so, until
// the input sounds again. A plug-in that states no tail, an infinite one, or has no input may
// sound from silence: its output is left as it writes it.
TEST_F(AudioPath, SilenceAfterTheTail)
{
    const struct
    {
        const char* name;
        bool outputOnly;
        float tailMs;
        int infinite;
        bool silenced;
    } cases[] = {
        {"1 ms tail", false, 1.f, 0, true},
        {"no tail stated", false, 0.f, 0, false},
        {"infinite tail", false, 1.f, 1, false},
        {"no input", true, 1.f, 0, false},
    };
    constexpr float kHum = 1e-6f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(false, c.outputOnly, [&](SpyPlugIn& p) {
            p.m_hum = kHum;
            p.m_optionFloats[1] = c.tailMs;
            p.m_optionInts[7] = c.infinite;
        });
        // 1 ms at the default 44.1 kHz: 44 samples.
        EXPECT_EQ(proc->getTailSamples(), c.infinite ? kInfiniteTail : c.tailMs > 0.f ? 44u : 0u);
        inputLevel = 1.f;
        ASSERT_EQ(run(64), kResultOk);
        EXPECT_EQ(silenceFlags, 0u);
        inputLevel = 0.f;
        ASSERT_EQ(run(64), kResultOk);
        // Samples 0 to 43 are within the tail.
        const size_t held = c.silenced ? 44 : 64;
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(outL[i], i < held ? kHum : 0.f) << i;
        EXPECT_EQ(silenceFlags, 0u);
        ASSERT_EQ(run(64), kResultOk);
        EXPECT_EQ(outL, std::vector<float>(64, c.silenced ? 0.f : kHum));
        EXPECT_EQ(outR, outL);
        EXPECT_EQ(silenceFlags, c.silenced ? 3u : 0u);
        inputLevel = 1.f;
        ASSERT_EQ(run(64), kResultOk);
        EXPECT_EQ(outL, std::vector<float>(64, c.outputOnly ? kHum : 1.f + kHum));
        EXPECT_EQ(silenceFlags, 0u);
        AudioPath::TearDown();
        proc = nullptr;
    }
}

// A note sounds from silent input: a note-on, and a note-off (its release may sound), restart the
// tail's count at their offsets as sound at the input does, per frame and in blocks, in every
// piece of a long block and across the pieces' ends.
TEST_F(AudioPath, NoteEventsAreSoundForTheTail)
{
    for (bool blockMode : {false, true}) {
        SCOPED_TRACE(blockMode ? "block" : "per frame");
        bind(new NotePlugIn(blockMode));
        // 1 ms at 44.1 kHz: the 44 samples after the last sound are left as the plug-in writes
        // them.
        ASSERT_EQ(proc->getTailSamples(), 44u);
        inputLevel = 0.f;
        ASSERT_EQ(run(256), kResultOk);
        ASSERT_EQ(run(256), kResultOk);
        EXPECT_EQ(silenceFlags, 3u);
        const struct
        {
            int32 frames;
            int32 at; // the event's offset
            bool on;
            float level; // what the plug-in writes from it on
        } steps[] = {{256, 10, true, 0.5f},
                     {256, 100, false, 0.25f},
                     {20000, 8190, true, 0.5f}, // its tail runs into the next piece
                     {20000, 16390, false, 0.25f}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.at);
            if (step.on)
                events.noteOn(step.at, 60, 1.f);
            else
                events.noteOff(step.at, 60, 0.f);
            ASSERT_EQ(run(step.frames), kResultOk);
            for (int32 i = 0; i < step.frames; ++i) {
                const float expected = i >= step.at && i <= step.at + 44 ? step.level : 0.f;
                ASSERT_EQ(outL[static_cast<size_t>(i)], expected) << i;
                ASSERT_EQ(outR[static_cast<size_t>(i)], expected) << i;
            }
            EXPECT_EQ(silenceFlags, 0u);
        }
        ASSERT_EQ(run(256), kResultOk);
        EXPECT_EQ(outL, std::vector<float>(256, 0.f));
        EXPECT_EQ(silenceFlags, 3u);
        AudioPath::TearDown();
        proc = nullptr;
    }
}

// Bypassed, the output is the input delayed by the latency the plug-in states, sample for sample:
// across blocks shorter and longer than the delay, in place, with a mono input on both
// channels, inside a long block, and where bypass switches on, when the delay holds the input
// of the last samples processed. A new latency at activation starts the delay from silence.
TEST_F(AudioPath, BypassDelaysTheInputByTheLatency)
{
    make(false, false, [](SpyPlugIn& p) { p.m_optionFloats[0] = 5.f; });
    ASSERT_EQ(proc->getLatencySamples(), 5u);
    const struct
    {
        const char* name;
        int32 frames;
        std::vector<std::pair<int32, double>> bypass; // the block's bypass points
        bool inPlace;
        bool monoInput;
    } steps[] = {
        {"processed, shorter than the delay", 4, {}, false, false},
        {"bypassed, shorter than the delay", 3, {{0, 1.0}}, false, false},
        {"one sample", 1, {}, false, false},
        {"in place", 12, {}, true, false},
        {"processed", 6, {{0, 0.0}}, false, false},
        {"bypassed after processing", 8, {{0, 1.0}}, false, false},
        {"mono input in place", 9, {}, true, true},
        {"long block switched inside", 20000, {{3000, 0.0}, {9000, 1.0}}, false, false},
        {"after the long block", 7, {}, false, false},
    };
    // Each channel's input as the plug-in reads it: channel 0's on both for a mono input.
    std::vector<float> heard[2];
    auto delayed = [&](int c, size_t t, size_t by) { return t >= by ? heard[c][t - by] : 0.f; };
    bool bypassed = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t t0 = heard[0].size();
        NumberedBlock b(heard, step.frames, step.inPlace, step.monoInput);
        if (!step.bypass.empty())
            changes.queues.emplace_back(0x808, step.bypass);
        ASSERT_EQ(b.process(proc, changes, events), kResultOk);
        changes.queues.clear();
        size_t next = 0;
        for (size_t i = 0; i < b.n; ++i) {
            for (; next < step.bypass.size() && step.bypass[next].first <= static_cast<int32>(i);
                 ++next)
                bypassed = step.bypass[next].second >= 0.5;
            for (int c = 0; c < 2; ++c) {
                const float expected = bypassed ? delayed(c, t0 + i, 5) : 2.f * heard[c][t0 + i];
                ASSERT_EQ(b.outputs[c][i], expected) << "channel " << c << ", sample " << i;
            }
        }
    }

    // Activated again with another latency: the delay starts from silence, nothing of the input
    // before it comes out.
    ASSERT_EQ(proc->setActive(false), kResultOk);
    spy->m_optionFloats[0] = 2.f;
    ASSERT_EQ(proc->setActive(true), kResultOk);
    ASSERT_EQ(proc->getLatencySamples(), 2u);
    inputLevel = 1.f;
    ASSERT_EQ(run(6), kResultOk);
    EXPECT_EQ(outL, (std::vector<float>{0.f, 0.f, 0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(outR, (std::vector<float>{0.f, 0.f, -0.25f, -0.25f, -0.25f, -0.25f}));
}

// A plug-in may state a latency of up to 4 s at the highest rate a set-up may name, 4,000,000
// samples, which the bypass delays its input by. Above that its activation is refused
// (kResultFalse) and no delay is held; a host that processes regardless hears input channel 0
// undelayed. Activated again with a latency within the bound, it is accepted.
TEST_F(AudioPath, LatencyAboveFourSecondsAtTheHighestRateIsRefused)
{
    const struct
    {
        const char* name;
        float latency;
        bool accepted;
    } cases[] = {
        {"4,000,000 samples", 4000000.f, true},
        {"4,000,001 samples", 4000001.f, false},
        {"2^31 - 128 samples", 2147483520.f, false},
        {"2^32 - 512 samples", 4294966784.f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spy = new SpyPlugIn(false, false);
        spy->m_optionFloats[0] = c.latency;
        proc = new Processor(spy);
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
        EXPECT_EQ(proc->getLatencySamples(), static_cast<uint32>(c.latency));
        EXPECT_EQ(proc->setActive(true), c.accepted ? kResultOk : kResultFalse);
        changes.queues.emplace_back(0x808, std::vector<std::pair<int32, double>>{{0, 1.0}});
        ASSERT_EQ(run(64), kResultOk);
        EXPECT_EQ(outL, std::vector<float>(64, c.accepted ? 0.f : 0.5f));
        EXPECT_EQ(outR, outL);
        if (!c.accepted) {
            proc->setActive(false);
            spy->m_optionFloats[0] = 5.f;
            ASSERT_EQ(proc->setActive(true), kResultOk);
            EXPECT_EQ(proc->getLatencySamples(), 5u);
            ASSERT_EQ(run(8), kResultOk);
            EXPECT_EQ(outL, (std::vector<float>{0.f, 0.f, 0.f, 0.f, 0.f, 0.5f, 0.5f, 0.5f}));
        }
        AudioPath::TearDown();
        proc = nullptr;
    }
}

// Where bypass switches off, a plug-in with a latency takes over from the delayed input at once,
// as if it had never been bypassed: it hears again the input of twice its latency before the
// switch, which is what its response reaches back to. Per frame and in blocks, across blocks
// shorter and longer than that, in place, with a mono input, switched inside a long block and
// soon after activation. The block's changes and events reach it at their own offsets, not
// while it hears the earlier input: its notes where they lie, its Level values as a plug-in
// never bypassed takes them. Sound heard again counts for the tail: it plays out after silence
// that had outlasted the tail.
TEST_F(AudioPath, ProcessingTakesOverFromTheBypassWithoutAGap)
{
    using Points = std::vector<std::pair<int32, double>>;
    const struct
    {
        const char* name;
        int32 frames;
        Points bypass; // the block's bypass points
        bool inPlace;
        bool monoInput;
        bool silent;
        std::vector<int32> notes; // note-on offsets
        Points level;             // Level points
    } steps[] = {
        {"processed, shorter than the latency", 4, {}, false, false, false, {}, {{0, 0.5}}},
        {"bypassed", 3, {{0, 1.0}}, false, false, false, {}, {}},
        {"processed again, with changes and a note", 6, {{0, 0.0}}, false, false, false, {2},
         {{1, 0.25}, {4, 0.75}}},
        {"one sample", 1, {}, false, false, false, {}, {}},
        {"bypassed, longer than the delay", 25, {{0, 1.0}}, false, false, false, {}, {}},
        {"processed in place", 12, {{0, 0.0}}, true, false, false, {}, {}},
        {"bypassed in place", 7, {{0, 1.0}}, true, false, false, {}, {}},
        {"mono input, processed in place", 9, {{0, 0.0}}, true, true, false, {}, {}},
        {"long block, bypassed and processed again inside, twice", 20000,
         {{3000, 1.0}, {3003, 0.0}, {3004, 1.0}, {9000, 0.0}}, false, false, false,
         {100, 3001, 3004, 5000, 9005}, {}},
        {"silence longer than the tail", 100, {}, false, false, true, {}, {}},
        {"bypassed sound", 3, {{0, 1.0}}, false, false, false, {}, {}},
        {"processed silence", 30, {{0, 0.0}}, false, false, true, {}, {}},
    };
    // The steps through a fresh plug-in, with their bypass points or never bypassed; the
    // output checked sample for sample. The plug-in's notes and Level values as it noted them.
    using Noted = std::pair<std::vector<float>, std::vector<std::pair<float, float>>>;
    auto play = [&](bool blockMode, bool switched) {
        auto* plugIn = new ConversionPlugIn(blockMode);
        bind(plugIn);
        EXPECT_EQ(proc->getLatencySamples(), 5u);
        std::vector<float> heard[2];
        auto past = [&](int c, size_t t, size_t by) { return t >= by ? heard[c][t - by] : 0.f; };
        std::vector<float> notesAt;
        bool bypassed = false;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            const size_t t0 = heard[0].size();
            NumberedBlock b(heard, step.frames, step.inPlace, step.monoInput, step.silent);
            const Points bypass = switched ? step.bypass : Points{};
            if (!bypass.empty())
                changes.queues.emplace_back(0x808, bypass);
            if (!step.level.empty())
                changes.queues.emplace_back(0, step.level);
            for (int32 at : step.notes)
                events.noteOn(at, 60, 1.f);
            EXPECT_EQ(b.process(proc, changes, events), kResultOk);
            changes.queues.clear();
            events.events.clear();
            size_t next = 0;
            for (size_t i = 0; i < b.n; ++i) {
                for (; next < bypass.size() && bypass[next].first <= static_cast<int32>(i); ++next)
                    bypassed = bypass[next].second >= 0.5;
                const size_t t = t0 + i;
                for (int c = 0; c < 2; ++c) {
                    const float expected =
                        bypassed ? past(c, t, 5)
                                 : ConversionPlugIn::respond(heard[c][t], past(c, t, 5),
                                                             past(c, t, 10));
                    if (b.outputs[c][i] != expected) {
                        ADD_FAILURE() << "channel " << c << ", sample " << i << ": "
                                      << b.outputs[c][i] << ", not " << expected;
                        return Noted{};
                    }
                }
                if (!bypassed &&
                    std::find(step.notes.begin(), step.notes.end(), static_cast<int32>(i)) !=
                        step.notes.end())
                    notesAt.push_back(heard[0][t]);
            }
        }
        EXPECT_EQ(plugIn->notesAt, notesAt);
        Noted noted{plugIn->notesAt, plugIn->levelsAt};
        AudioPath::TearDown();
        proc = nullptr;
        return noted;
    };
    for (bool blockMode : {false, true}) {
        SCOPED_TRACE(blockMode ? "block" : "per frame");
        const Noted switched = play(blockMode, true);
        const Noted never = play(blockMode, false);
        EXPECT_FALSE(switched.second.empty());
        EXPECT_EQ(switched.second, never.second);
    }
}
