// The bundle through its VST 2 entry: what a VST 2 host sees, audio equal to the VST 3 entry's
// for the same settings, and chunks that are the component state.
#include "integration_support.h"
#include "vst2host.h"

#include <dlfcn.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using namespace vlk;
using namespace vlk::host;

namespace {

const std::string kBundle = VLK_BUNDLE_DIR;
const std::string kHost = std::string(VLK_BINARY_DIR) + "/tools/vst3host/vst3host";

std::unique_ptr<Vst2Plugin> loadVst2()
{
    std::string error;
    std::unique_ptr<Vst2Plugin> p = Vst2Plugin::load(kBundle, error);
    EXPECT_TRUE(p) << error;
    return p;
}

// A stereo test file: a decaying plucked tone on the left, the same an octave lower on the right.
void writeInput(const std::string& path, int rate, int frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> data(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double env = std::exp(-3.0 * t);
        data[2 * i] = static_cast<float>(0.4 * env * std::sin(2.0 * M_PI * 196.0 * t));
        data[2 * i + 1] = static_cast<float>(0.4 * env * std::sin(2.0 * M_PI * 98.0 * t));
    }
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

std::vector<float> readOutput(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(f, nullptr);
    if (!f)
        return {};
    std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    return data;
}

// The bundle loaded through its VST 3 entry with one instance.
struct Vst3Instance {
    Vst3Instance()
    {
        module = test::loadBundle();
        if (!module)
            return;
        ClassInfo info;
        std::string error;
        EXPECT_TRUE(module->findClass("Vellicor", info, error)) << error;
        plugin = Plugin::create(*module, info, error);
        EXPECT_TRUE(plugin) << error;
    }
    std::unique_ptr<Module> module;
    std::unique_ptr<Plugin> plugin;
};

} // namespace

TEST(Vst2Entry, DescribesTheEffect)
{
    std::unique_ptr<Vst2Plugin> p = loadVst2();
    ASSERT_TRUE(p);
    vst_effect* fx = p->effect();
    EXPECT_EQ(fx->unique_id, 'v' << 24 | 'l' << 16 | 'k' << 8 | 'r');
    EXPECT_EQ(fx->num_inputs, 2);
    EXPECT_EQ(fx->num_outputs, 2);
    EXPECT_NE(fx->flags & kEffFlagHasEditor, 0);
    EXPECT_NE(fx->flags & kEffFlagCanReplacing, 0);
    EXPECT_NE(fx->flags & kEffFlagProgramChunks, 0);
    EXPECT_EQ(fx->version, 1110);
    EXPECT_EQ(p->text(kEffGetEffectName), "Vellicor");
    EXPECT_EQ(p->text(kEffGetProductString), "Vellicor");
    EXPECT_EQ(p->text(kEffGetVendorString), "Harnwick");
    EXPECT_EQ(p->dispatch(kEffGetVendorVersion), 1110);
    char what[] = "plugAsChannelInsert";
    EXPECT_EQ(p->dispatch(kEffCanDo, 0, 0, what), 1);
    // The editor's size before it opens; without a window to open in, it does not.
    vst_rect* rect = nullptr;
    EXPECT_EQ(p->dispatch(kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->right - rect->left, 0);
    EXPECT_GT(rect->bottom - rect->top, 0);
    EXPECT_EQ(p->dispatch(kEffEditOpen), 0);
    EXPECT_EQ(p->dispatch(kEffEditGetRect, 0, 0, nullptr), 0);
    p->dispatch(kEffEditClose);
    p->dispatch(kEffEditClose);

    // The same parameters as the VST 3 entry, in its order, without the program list's.
    Vst3Instance vst3;
    ASSERT_TRUE(vst3.plugin);
    std::vector<ParamRow> rows;
    for (const ParamRow& r : vst3.plugin->parameters())
        if (!(r.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange))
            rows.push_back(r);
    ASSERT_EQ(fx->num_params, static_cast<int32_t>(rows.size()));
    for (int32_t i = 0; i < fx->num_params; ++i) {
        EXPECT_EQ(p->text(kEffGetParamName, i), rows[i].title.substr(0, 7)) << i;
        EXPECT_FLOAT_EQ(fx->get_parameter(fx, i), static_cast<float>(rows[i].defaultNormalized))
            << i;
    }
    EXPECT_EQ(p->text(kEffGetParamDisplay, 17), "Cab1");
    // The bypass is a switch; a host's value names the state it switches to.
    EXPECT_EQ(p->text(kEffGetParamDisplay, 23), "OFF");
    fx->set_parameter(fx, 23, 0.4f);
    EXPECT_EQ(p->text(kEffGetParamDisplay, 23), "OFF");
    fx->set_parameter(fx, 23, 0.5f);
    EXPECT_EQ(p->text(kEffGetParamDisplay, 23), "ON");

    EXPECT_EQ(fx->num_programs, 1);
    EXPECT_EQ(p->text(kEffGetProgramNameIndexed, 0), "Factory Preset");
    EXPECT_EQ(p->text(kEffGetProgramName), "Factory Preset");
    EXPECT_EQ(p->text(kEffGetProgramNameIndexed, 1), "");
}

// A VST 2 host scanning the bundle sees its version and that it takes MIDI and the transport;
// the MIDI controllers that the VST 3 entry maps drive the same parameters through this entry.
TEST(Vst2Entry, TakesMidiControllersAndTheTransport)
{
    std::unique_ptr<Vst2Plugin> p = loadVst2();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->dispatch(kEffGetVendorVersion), 1110);
    for (const char* can : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"}) {
        std::string what = can;
        EXPECT_EQ(p->dispatch(kEffCanDo, 0, 0, what.data()), 1) << can;
    }

    Vst2TimeInfo time{};
    time.samplePos = 48000.0;
    time.tempo = 100.0;
    time.timeSigNumerator = 7;
    time.timeSigDenominator = 8;
    time.flags = kVst2TransportPlaying | kVst2TempoValid | kVst2TimeSigValid;
    p->transport = &time;
    p->start(48000.f, 256);
    int32_t volume = -1, bend = -1;
    std::string error;
    ASSERT_TRUE(p->findParameter("MIDI Vo", volume, error)) << error;
    ASSERT_TRUE(p->findParameter("PitchBe", bend, error)) << error;

    // Controller 7 on channel 4 and a pitch bend up, at offsets inside the block.
    auto message = [](int32_t offset, unsigned char status, unsigned char d1, unsigned char d2) {
        Vst2MidiEvent m{};
        m.type = kVst2MidiType;
        m.byteSize = sizeof(Vst2MidiEvent);
        m.deltaFrames = offset;
        m.midiData[0] = status;
        m.midiData[1] = d1;
        m.midiData[2] = d2;
        return m;
    };
    Vst2MidiEvent cc = message(10, 0xB3, 7, 127);
    Vst2MidiEvent pitch = message(100, 0xE0, 0x7F, 0x7F);
    Vst2MidiEvent note = message(20, 0x90, 64, 100);
    struct
    {
        int32_t numEvents;
        intptr_t reserved;
        Vst2Event* events[3];
    } list{3, 0, {reinterpret_cast<Vst2Event*>(&cc), reinterpret_cast<Vst2Event*>(&note),
                  reinterpret_cast<Vst2Event*>(&pitch)}};
    EXPECT_EQ(p->dispatch(kEffProcessEvents, 0, 0, &list), 1);
    std::vector<float> in(256, 0.1f), outL(256), outR(256);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    vst_effect* fx = p->effect();
    fx->process_float(fx, inputs, outputs, 256);
    EXPECT_EQ(fx->get_parameter(fx, volume), 1.f);
    EXPECT_EQ(fx->get_parameter(fx, bend), 1.f);
    EXPECT_EQ(p->text(kEffGetParamDisplay, volume), "1.0");
    p->stop();
    p->transport = nullptr;
}

// The rate conversion's delay at 88.2 kHz and above is the effect's delay, and the host hears
// when it changes.
TEST(Vst2Entry, DelayFollowsTheRate)
{
    std::unique_ptr<Vst2Plugin> p = loadVst2();
    ASSERT_TRUE(p);
    vst_effect* fx = p->effect();
    for (auto [rate, delay] : {std::pair<float, int32_t>{44100.f, 0}, {96000.f, 41},
                               {192000.f, 83}, {48000.f, 0}}) {
        p->hostCalls.clear();
        p->start(rate, 256);
        EXPECT_EQ(fx->delay, delay) << rate;
        const bool told = std::any_of(p->hostCalls.begin(), p->hostCalls.end(),
                                      [](const Vst2Plugin::HostCall& c) {
                                          return c.opcode == kHostIoChanged;
                                      });
        EXPECT_EQ(told, rate != 44100.f) << rate;
        p->stop();
    }
}

// A VST 2 host cannot be refused a rate and plays on at one the effect cannot run at; a
// destructive editor then writes the output back over the track. The effect answers the resume
// with 0 and passes input channel 0 through to both outputs, unprocessed: every sample of a block
// longer than announced, in place too, and added to the outputs by the adding process. It says
// why on standard error, once. A new rate set while resumed resumes it there; at a rate it can
// run at it plays again.
TEST(Vst2Entry, PassesItsInputThroughAtARateItCannotRunAt)
{
    std::unique_ptr<Vst2Plugin> p = loadVst2();
    ASSERT_TRUE(p);
    vst_effect* fx = p->effect();
    constexpr int32_t kFrames = 300; // more than the 256 announced
    std::vector<float> inL(kFrames), inR(kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        inL[static_cast<size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(i));
        inR[static_cast<size_t>(i)] = -0.1f;
    }
    auto isCopy = [&](const std::vector<float>& out, float added = 0.f) {
        for (int32_t i = 0; i < kFrames; ++i)
            if (out[static_cast<size_t>(i)] != added + inL[static_cast<size_t>(i)])
                return false;
        return true;
    };
    testing::internal::CaptureStderr();
    for (auto [rate, runs] : {std::pair<float, bool>{22050.f, false}, {48000.f, true},
                              {32000.f, false}, {384000.f, false}, {96000.f, true}}) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(p->start(rate, 256), runs);
        std::vector<float> outL(kFrames, 99.f), outR(kFrames, 99.f);
        const float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        fx->process_float(fx, inputs, outputs, kFrames);
        EXPECT_EQ(isCopy(outL), !runs);
        EXPECT_EQ(isCopy(outR), !runs);
        if (!runs) {
            // In place: the host's input buffers are the output buffers.
            std::vector<float> l = inL, r = inR;
            float* both[2] = {l.data(), r.data()};
            fx->process_float(fx, both, both, kFrames);
            EXPECT_TRUE(isCopy(l));
            EXPECT_TRUE(isCopy(r));
            // The adding process adds its output to what the outputs hold.
            std::vector<float> sumL(kFrames, 0.5f), sumR(kFrames, 0.5f);
            float* sums[2] = {sumL.data(), sumR.data()};
            fx->process(fx, inputs, sums, kFrames);
            EXPECT_TRUE(isCopy(sumL, 0.5f));
            EXPECT_TRUE(isCopy(sumR, 0.5f));
        }
        p->stop();
    }

    // Resumed at 32 kHz, then told the rate is 48 kHz: it runs there without a new resume.
    EXPECT_FALSE(p->start(32000.f, 256));
    p->dispatch(kEffSetSampleRate, 0, 0, nullptr, 48000.f);
    std::vector<float> outL(kFrames, 99.f), outR(kFrames, 99.f);
    const float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    fx->process_float(fx, inputs, outputs, kFrames);
    EXPECT_FALSE(isCopy(outL));
    EXPECT_NE(outL, std::vector<float>(kFrames, 0.f));
    p->stop();

    const std::string said = testing::internal::GetCapturedStderr();
    const std::string why = "Vellicor: cannot run at 22050 Hz; input channel 0 passes through "
                            "unprocessed until it is resumed at a rate it runs at\n";
    EXPECT_EQ(said, why);
}

// Hosts name the speaker arrangement they mean to play through before they resume: the effect
// takes the one it has, stereo in and stereo out, refuses any other and plays on as it did.
TEST(Vst2Entry, TakesTheSpeakerArrangementItHas)
{
    std::unique_ptr<Vst2Plugin> p = loadVst2();
    ASSERT_TRUE(p);
    const Vst2SpeakerArrangement stereo{kVst2ArrangementStereo, 2};
    const Vst2SpeakerArrangement mono{kVst2ArrangementMono, 1};
    const Vst2SpeakerArrangement surroundPair{2, 2}; // two channels, not left and right
    const Vst2SpeakerArrangement sixAsStereo{kVst2ArrangementStereo, 6};
    const struct
    {
        const char* name;
        const Vst2SpeakerArrangement* in;
        const Vst2SpeakerArrangement* out;
        intptr_t answer;
    } cases[] = {
        {"stereo in, stereo out", &stereo, &stereo, 1},
        {"mono in", &mono, &stereo, 0},
        {"mono out", &stereo, &mono, 0},
        {"mono in and out", &mono, &mono, 0},
        {"a pair that is not stereo", &surroundPair, &stereo, 0},
        {"six channels", &stereo, &sixAsStereo, 0},
        {"no input", nullptr, &stereo, 0},
        {"no output", &stereo, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p->dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(c.in),
                              const_cast<Vst2SpeakerArrangement*>(c.out)),
                  c.answer);
    }
    vst_effect* fx = p->effect();
    EXPECT_EQ(fx->num_inputs, 2);
    EXPECT_EQ(fx->num_outputs, 2);
    ASSERT_TRUE(p->start(48000.f, 256));
    std::vector<float> in(256, 0.25f), outL(256, 99.f), outR(256, 99.f);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    fx->process_float(fx, inputs, outputs, 256);
    EXPECT_NE(outL, in);
    EXPECT_EQ(outL, outR);
    p->stop();
}

TEST(Vst2Entry, RendersTheSameAudioAsTheVst3Entry)
{
    const std::string input = std::string(VLK_BINARY_DIR) + "/vlk_vst2_in.wav";
    const std::string out2 = std::string(VLK_BINARY_DIR) + "/vlk_vst2_out2.wav";
    const std::string out3 = std::string(VLK_BINARY_DIR) + "/vlk_vst2_out3.wav";
    writeInput(input, 48000, 24000);

    // Drive channel, more gain, a reverb, another loudspeaker: values that a VST 2 host's float
    // carries exactly, so that both entries are given the same values.
    const std::vector<std::pair<int32_t, double>> settings = {
        {10, 1.0}, {1, 0.6875}, {14, 0.3125}, {17, 0.625}, {16, 0.65625}};
    std::vector<ParamSetting> vst3Settings;
    std::vector<Vst2Setting> vst2Settings;
    for (const auto& [index, value] : settings) {
        vst3Settings.push_back({static_cast<Steinberg::Vst::ParamID>(index), value});
        vst2Settings.push_back({index, static_cast<float>(value)});
    }

    for (int32_t block : {512, 100}) {
        std::string error;
        {
            Vst3Instance vst3;
            ASSERT_TRUE(vst3.plugin);
            ASSERT_TRUE(renderFile(*vst3.plugin, input, out3, 0.0, block, vst3Settings, error))
                << error;
        }
        {
            std::unique_ptr<Vst2Plugin> vst2 = loadVst2();
            ASSERT_TRUE(vst2);
            ASSERT_TRUE(renderFileVst2(*vst2, input, out2, 0.0, block, vst2Settings, error))
                << error;
        }
        std::vector<float> a = readOutput(out3);
        std::vector<float> b = readOutput(out2);
        ASSERT_EQ(a.size(), 48000u);
        ASSERT_EQ(a, b) << "block " << block;
        double energy = 0.0;
        for (float v : a)
            energy += static_cast<double>(v) * v;
        EXPECT_GT(energy, 1.0); // the amplifier really played
    }
    std::remove(input.c_str());
    std::remove(out2.c_str());
    std::remove(out3.c_str());
}

// A VST 2 host that announces long blocks sends them: they reach the chain in the longest
// pieces it takes, and sound as the same file in 8192-sample blocks does.
TEST(Vst2Entry, LongBlocksArePlayed)
{
    const std::string input = std::string(VLK_BINARY_DIR) + "/vlk_vst2_long_in.wav";
    const std::string output = std::string(VLK_BINARY_DIR) + "/vlk_vst2_long_out.wav";
    writeInput(input, 44100, 2 * 65536 + 300);
    const std::vector<Vst2Setting> drive = {{10, 1.f}, {1, 0.6875f}};
    std::vector<std::vector<float>> rendered;
    for (int32_t block : {8192, 16384, 65536}) {
        std::unique_ptr<Vst2Plugin> vst2 = loadVst2();
        ASSERT_TRUE(vst2);
        std::string error;
        ASSERT_TRUE(renderFileVst2(*vst2, input, output, 0.0, block, drive, error)) << error;
        rendered.push_back(readOutput(output));
    }
    ASSERT_EQ(rendered[0].size(), 2u * (2 * 65536 + 300));
    EXPECT_EQ(rendered[1], rendered[0]) << "blocks of 16384";
    EXPECT_EQ(rendered[2], rendered[0]) << "blocks of 65536";
    std::remove(input.c_str());
    std::remove(output.c_str());
}

TEST(Vst2Entry, ChunksAreTheComponentState)
{
    std::string error;
    std::vector<uint8_t> chunk;
    {
        std::unique_ptr<Vst2Plugin> p = loadVst2();
        ASSERT_TRUE(p);
        ASSERT_TRUE(applySettingsVst2(*p, 48000.f, 64, {{1, 0.5f}, {17, 1.0f}, {23, 1.0f}}));
        ASSERT_TRUE(p->getChunk(chunk, error)) << error;
    }
    ASSERT_EQ(chunk.size(), test::kStateSize);
    EXPECT_NEAR(test::fieldAt<float>(chunk, test::controlOffset(1)), 7.745f, 1e-3);
    EXPECT_EQ(test::fieldAt<uint32_t>(chunk, test::controlOffset(17)), 5u);
    EXPECT_EQ(test::fieldAt<int16_t>(chunk, test::kBypassOffset), 1);

    // A fresh effect takes the chunk back: its parameters and its state follow.
    std::unique_ptr<Vst2Plugin> q = loadVst2();
    ASSERT_TRUE(q);
    vst_effect* fx = q->effect();
    ASSERT_TRUE(q->setChunk(chunk));
    EXPECT_FLOAT_EQ(fx->get_parameter(fx, 17), 1.f);
    EXPECT_FLOAT_EQ(fx->get_parameter(fx, 23), 1.f);
    EXPECT_EQ(q->text(kEffGetParamDisplay, 17), "Cab5");
    std::vector<uint8_t> again;
    ASSERT_TRUE(q->getChunk(again, error)) << error;
    EXPECT_EQ(again, chunk);

    // The same bytes are a state for the VST 3 entry.
    Vst3Instance vst3;
    ASSERT_TRUE(vst3.plugin);
    ASSERT_EQ(vst3.plugin->setState(chunk), Steinberg::kResultOk);
    std::vector<uint8_t> fromVst3;
    ASSERT_TRUE(vst3.plugin->getState(fromVst3, error)) << error;
    EXPECT_EQ(fromVst3, chunk);

    // A short or empty chunk is refused and changes nothing.
    std::vector<uint8_t> shortChunk(chunk.begin(), chunk.begin() + 20);
    EXPECT_FALSE(q->setChunk(shortChunk));
    EXPECT_FALSE(q->setChunk({}));
    ASSERT_TRUE(q->getChunk(again, error)) << error;
    EXPECT_EQ(again, chunk);
}

// VST 2 hosts reopen a project by setting its program, then its chunk. The chunk is taken
// without a single automation call to the host (which would record it or mark the project
// changed), and the effect then holds, shows and plays the chunk, as one that only took it does.
TEST(Vst2Entry, AChunkAfterTheProgramReachesTheHostAsNoAutomation)
{
    std::vector<uint8_t> chunk = test::defaultStream();
    test::putField<float>(chunk, test::controlOffset(1), 40.f);     // Gain Drive
    test::putField<int32_t>(chunk, test::controlOffset(10), 1);     // the drive channel
    test::putField<uint32_t>(chunk, test::controlOffset(17), 3u);   // Cab3

    std::unique_ptr<Vst2Plugin> reopened = loadVst2();
    std::unique_ptr<Vst2Plugin> onlyChunk = loadVst2();
    ASSERT_TRUE(reopened && onlyChunk);
    for (Vst2Plugin* p : {reopened.get(), onlyChunk.get()})
        p->start(48000.f, 256);
    reopened->dispatch(kEffSetProgram, 0, 0);
    reopened->hostCalls.clear();
    ASSERT_TRUE(reopened->setChunk(chunk));
    for (const Vst2Plugin::HostCall& c : reopened->hostCalls)
        EXPECT_TRUE(c.opcode != kHostAutomate && c.opcode != kHostBeginEdit &&
                    c.opcode != kHostEndEdit)
            << "host call " << c.opcode << " for parameter " << c.index;
    ASSERT_TRUE(onlyChunk->setChunk(chunk));

    std::vector<float> in(256), played[2];
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 110.0 * i / 48000.0));
    for (int k = 0; k < 2; ++k) {
        Vst2Plugin& p = k == 0 ? *reopened : *onlyChunk;
        vst_effect* fx = p.effect();
        EXPECT_EQ(p.text(kEffGetParamDisplay, 17), "Cab3");
        EXPECT_FLOAT_EQ(fx->get_parameter(fx, 10), 1.f);
        for (int block = 0; block < 8; ++block) {
            std::vector<float> outL(in.size()), outR(in.size());
            const float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {outL.data(), outR.data()};
            fx->process_float(fx, inputs, outputs, static_cast<int32_t>(in.size()));
            played[k].insert(played[k].end(), outL.begin(), outL.end());
        }
        std::vector<uint8_t> saved;
        std::string error;
        ASSERT_TRUE(p.getChunk(saved, error)) << error;
        EXPECT_EQ(saved, chunk);
    }
    EXPECT_EQ(played[0], played[1]);
}

TEST(Vst2Entry, ToolRendersAndCarriesChunks)
{
    auto run = [](const std::string& args) {
        FILE* pipe = popen((kHost + " --vst2 " + args + " 2>&1").c_str(), "r");
        std::string output;
        std::array<char, 4096> buf{};
        size_t n = 0;
        while (pipe && (n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
            output.append(buf.data(), n);
        const int status = pipe ? pclose(pipe) : -1;
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, output);
    };
    auto [listStatus, listing] = run("--list " + kBundle);
    ASSERT_EQ(listStatus, 0) << listing;
    EXPECT_NE(listing.find("effect \"Vellicor\" vendor \"Harnwick\""), std::string::npos);
    EXPECT_NE(listing.find("unique id 0x766C6B72"), std::string::npos);
    EXPECT_NE(listing.find("program 0: \"Factory Preset\""), std::string::npos);

    const std::string first = std::string(VLK_BINARY_DIR) + "/vlk_vst2_first.chunk";
    const std::string second = std::string(VLK_BINARY_DIR) + "/vlk_vst2_second.chunk";
    auto [saveStatus, saveOut] = run(kBundle + " --set 1=0.5 --set 17=1 --save-state " + first);
    ASSERT_EQ(saveStatus, 0) << saveOut;
    auto [loadStatus, loadOut] = run(kBundle + " --load-state " + first + " --save-state " + second);
    ASSERT_EQ(loadStatus, 0) << loadOut;
    std::vector<uint8_t> a, b;
    std::string error;
    ASSERT_TRUE(readFile(first, a, error)) << error;
    ASSERT_TRUE(readFile(second, b, error)) << error;
    ASSERT_EQ(a.size(), test::kStateSize);
    EXPECT_EQ(a, b);
    EXPECT_EQ(test::fieldAt<uint32_t>(a, test::controlOffset(17)), 5u);

    auto [badStatus, badOut] = run(kBundle + " --set 99=0.5");
    EXPECT_NE(badStatus, 0);
    EXPECT_NE(badOut.find("no parameter 99"), std::string::npos) << badOut;
    for (const auto& [args, message] :
         {std::pair<std::string, std::string>{" --block 1e30", "--block is too large"},
          {" --rate nan", "--rate needs a positive number"},
          {" --set 1=nan", "expected <param>=<value from 0 to 1>"}}) {
        auto [status, out] = run(kBundle + args);
        EXPECT_NE(status, 0) << args;
        EXPECT_NE(out.find(message), std::string::npos) << out;
    }
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// VSTPluginMain makes no effect for a host that answers no VST version, or that gives no
// callback at all.
TEST(Vst2Entry, NoEffectWithoutAHostVersion)
{
    void* handle = dlopen(sharedObjectOf(kBundle).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using EntryProc = vst_effect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<EntryProc>(dlsym(handle, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    static int asked = 0;
    asked = 0;
    audioMasterCallback versionless = [](vst_effect*, int32_t opcode, int32_t, intptr_t, void*,
                                         float) -> intptr_t {
        asked += opcode == kHostVersion;
        return 0;
    };
    EXPECT_EQ(entry(versionless), nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(entry(nullptr), nullptr);
    dlclose(handle);
}
