// Render comparison of the DSP library: fixed signals through every filter class, the transforms
// and the partitioned convolution, under block lengths from 1 to 8192, with the output bits
// compared with the hashes in tests/data/dsp_render.txt (tests/render_hashes.h says when and
// how to regenerate the file).
#include "fft.h"
#include "fft_filt.h"
#include "filtering.h"
#include "frame.h"
#include "hp.h"
#include "stack.h"
#include "tube.h"

#include "dsp_test_signals.h"
#include "render_hashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using dsptest::noise;

// Shared by the test signal, the ramp and the halfway retune of the one-pole chain, which fires
// near sample 10000.
constexpr int kSignalLength = 20000;

// The name becomes the suffix of each hash key; the lengths are used in turn and repeat from the
// start when they run out.
struct BlockPlan {
    const char* name;
    std::vector<int> lengths; // cycled
};

// With 20000 samples, b8192 runs blocks of 8192, 8192 and a clamped 3616; the mixed plan changes
// length on every call, so a filter must carry its state correctly across uneven boundaries.
const BlockPlan kPlans[] = {
    {"b1", {1}},       {"b37", {37}},     {"b64", {64}},
    {"b256", {256}},   {"b4096", {4096}}, {"b8192", {8192}},
    {"mixed", {1, 37, 256, 5, 4096, 64, 8192, 100, 3, 2048}},
};

// Noise with a few loud bursts, a stretch of silence (where the recursions decay into the
// flush) and one tiny step, so that every branch of the flush and the 1e-10 test is taken.
std::vector<float> testSignal()
{
    // A fixed seed keeps the input identical across runs, which the committed hashes depend on.
    std::vector<float> x = noise(kSignalLength, 77);
    for (int i = 2000; i < 2400; ++i)
        x[i] *= 8.0f;
    // Samples 6000 to 13999 are zeroed, so 8000 samples of silence follow the bursts.
    std::fill(x.begin() + 6000, x.begin() + 14000, 0.0f);
    // A lone 1e-7 sample inside the silence, small enough to reach the tiny-value paths after the
    // recursions have decayed.
    x[12000] = 1e-7f;
    return x;
}

// Runs an in-place block process over x in blocks cycling through the plan's lengths.
std::vector<float> inBlocks(std::vector<float> x, const BlockPlan& plan,
                            const std::function<void(float*, int)>& process)
{
    // b counts blocks, so the plan's lengths repeat; each n is clamped to what is left, so the
    // final block may be shorter than the plan asks.
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b) {
        const int n = static_cast<int>(std::min<size_t>(
            static_cast<size_t>(plan.lengths[b % plan.lengths.size()]), x.size() - pos));
        process(x.data() + pos, n);
        pos += static_cast<size_t>(n);
    }
    // x was taken by value, so the caller's input is untouched and can be reused for the next
    // plan.
    return x;
}

// A filter class under every block plan: `make` returns a fresh filter's block process.
void renderPlans(rendertest::HashList& hashes, const std::string& name,
                 const std::vector<float>& in,
                 const std::function<std::function<void(float*, int)>()>& make)
{
    // make() is called once per plan, so every plan starts from a fresh filter; sharing one would
    // carry state between plans and change every hash after the first.
    for (const BlockPlan& plan : kPlans)
        hashes.add(name + "-" + plan.name, inBlocks(in, plan, make()));
}

void renderFilters(rendertest::HashList& hashes)
{
    const std::vector<float> in = testSignal();

    struct RcCase {
        bool lowpass;
        int fs, fc;
    };
    for (const RcCase& c : {RcCase{true, 44100, 10000}, RcCase{true, 48000, 3000},
                            RcCase{false, 44100, 80}, RcCase{false, 48000, 3500},
                            RcCase{false, 44100, 220}}) {
        renderPlans(hashes,
                    std::string("rc-") + (c.lowpass ? "lp" : "hp") + std::to_string(c.fc) + "-" +
                        std::to_string(c.fs),
                    in, [c] {
                        // Held by shared_ptr because the returned std::function must be copyable
                        // and keep the filter alive.
                        auto f = std::make_shared<RCfilt>();
                        f->Init(c.lowpass, c.fs, c.fc);
                        return [f](float* x, int n) { f->Apply(x, n); };
                    });
    }
    // A chain of one-pole stages re-tuned halfway, as the amplifier's flavor stages are.
    renderPlans(hashes, "rc-chain-retuned", in, [] {
        // Two low-pass stages at 10 kHz followed by two high-pass stages at 50 Hz, all at 48000
        // Hz.
        auto f = std::make_shared<std::vector<RCfilt>>(4);
        (*f)[0].Init(true, 48000, 10000);
        (*f)[1].Init(true, 48000, 10000);
        (*f)[2].Init(false, 48000, 50);
        (*f)[3].Init(false, 48000, 50);
        // Samples already processed, shared by every call of this process.
        auto done = std::make_shared<int>(0);
        return [f, done](float* x, int n) {
            // True when the samples already done lie in [10000, 10000 + n); with a fixed length
            // that is the first block starting at or after sample 10000, e.g. b64 retunes before
            // the block at 10048 and b1 before sample 10000.
            if (*done >= kSignalLength / 2 && *done - n < kSignalLength / 2)
                for (RCfilt& s : *f)
                    s.Modify(48000, 4100);
            // Each stage filters the whole block before the next one runs.
            for (RCfilt& s : *f)
                s.Apply(x, n);
            *done += n;
        };
    });

    for (int fs : {44100, 48000}) {
        for (int cabinet = 0; cabinet < hp::kCabinets; ++cabinet) {
            renderPlans(hashes,
                        "cabinet" + std::to_string(cabinet) + "-" + std::to_string(fs), in,
                        [fs, cabinet] {
                            // Ten filters in all, five cabinets at each rate; hp processes through
                            // a Frame rather than a pointer and length.
                            auto f = std::make_shared<hp>();
                            f->init(fs, cabinet);
                            return [f](float* x, int n) { f->Apply(Frame(n, x, 0)); };
                        });
        }
    }
    // Cascades of 1 to 7 sections (rows of cabinet 1), some with section gains other than 1.
    for (int nsec = 1; nsec <= 7; ++nsec) {
        renderPlans(hashes, "sos" + std::to_string(nsec), in, [nsec] {
            // The coefficient arrays live in the same heap object as the Sos, so they last as long
            // as the returned process.
            struct Cascade {
                Sos sos;
                float sections[7 * 6];
                float gains[8];
            };
            auto f = std::make_shared<Cascade>();
            for (int s = 0; s < nsec; ++s) {
                // Offset 150 is cabinet 1; taking every third row picks sections 0, 3, 6, up to 18
                // for seven sections.
                const float* row = hpsos_44100 + 150 + 6 * (3 * s);
                std::copy(row, row + 6, f->sections + 6 * s);
                // Only cascades of three or more sections get a 0.75 gain, and only those of six
                // or more get a second one.
                f->gains[s] = s == 2 || s == 5 ? 0.75f : 1.0f;
            }
            // The entry after the last section is the final gain, as in the cabinet tables.
            f->gains[nsec] = 0.5f;
            f->sos.SosInit(nsec, f->sections, f->gains);
            return [f](float* x, int n) { f->sos.SosApply(x, n); };
        });
    }

    struct StackCase {
        float l, m, t;
        int fs;
    };
    for (const StackCase& c :
         {StackCase{0.5f, 0.5f, 0.5f, 44100}, StackCase{0.9f, 0.1f, 0.2f, 48000},
          StackCase{0.0f, 0.0f, 0.0f, 48000}, StackCase{1.0f, 1.0f, 1.0f, 44100}}) {
        char name[64];
        // %g keeps the name short, e.g. "stack-0.5-0.5-0.5-44100".
        std::snprintf(name, sizeof name, "stack-%g-%g-%g-%d", c.l, c.m, c.t, c.fs);
        renderPlans(hashes, name, in, [c] {
            auto f = std::make_shared<Stack>();
            f->init(c.l, c.m, c.t, c.fs);
            return [f](float* x, int n) { f->Apply(x, n); };
        });
    }

    // A ramp over both curves' ranges and beyond, and the non-finite values.
    std::vector<float> ramp(kSignalLength);
    // The ramp runs from -45 up to about 64.99, since i stops one short of kSignalLength.
    for (int i = 0; i < kSignalLength; ++i)
        ramp[i] = -45.0f + 110.0f * static_cast<float>(i) / kSignalLength;
    // Three non-finite inputs near the start, each followed by ordinary ramp values.
    ramp[100] = std::numeric_limits<float>::quiet_NaN();
    ramp[101] = std::numeric_limits<float>::infinity();
    ramp[102] = -std::numeric_limits<float>::infinity();
    for (t_tube curve : {ECC, EL}) {
        renderPlans(hashes, curve == ECC ? "tube-ecc" : "tube-el", ramp, [curve] {
            auto f = std::make_shared<tube>();
            f->init(curve);
            return [f](float* x, int n) { f->Apply(x, n); };
        });
    }

    renderPlans(hashes, "undenormalise", in, [] {
        return [](float* x, int n) {
            for (int i = 0; i < n; ++i)
                x[i] *= 1e-7f;
            // Scaling by 1e-7 makes the tiny step 1e-14 and moves the rest of the signal close to
            // the smallest floats.
            UNDENORMALISE_VEC(x, n);
        };
    });
}

// The resamplers read one buffer and write another: the output stream is everything written,
// in order.
void renderResamplers(rendertest::HashList& hashes)
{
    const std::vector<float> in = testSignal();
    for (bool up : {false, true}) {
        for (int factor : {2, 3, 4}) {
            for (const BlockPlan& plan : kPlans) {
                // A new Resample for each plan, so every hash starts from the same state.
                Resample r;
                r.init(up, factor);
                std::vector<float> out, block;
                size_t pos = 0;
                for (size_t b = 0; pos < in.size(); ++b) {
                    const int n = static_cast<int>(std::min<size_t>(
                        static_cast<size_t>(plan.lengths[b % plan.lengths.size()]),
                        in.size() - pos));
                    // Up gives n * factor outputs; down gives n / factor rounded up, e.g. 37
                    // samples at factor 3 gives 13.
                    block.assign(static_cast<size_t>(up ? n * factor : (n + factor - 1) / factor),
                                 0.0f);
                    // Each block gets its own copy of the input, so Apply cannot alter samples of
                    // later blocks.
                    std::vector<float> chunk(in.begin() + static_cast<long>(pos),
                                             in.begin() + static_cast<long>(pos) + n);
                    r.Apply(chunk.data(), block.data(), n);
                    out.insert(out.end(), block.begin(), block.end());
                    pos += static_cast<size_t>(n);
                }
                hashes.add(std::string(up ? "up" : "down") + std::to_string(factor) + "-" +
                               plan.name,
                           out);
            }
        }
    }
}

void renderTransforms(rendertest::HashList& hashes)
{
    // Thirteen power-of-two sizes, 8 to 32768; the seed changes with n so each size gets its own
    // noise.
    for (int n = 8; n <= 32768; n *= 2) {
        const std::vector<float> x = noise(n, 5 + n);
        // ip starts zeroed; w holds n floats for the transform's working values.
        std::vector<int> ip(2 + n, 0);
        std::vector<float> w(n, 0.0f);
        std::vector<float> a = x;
        cdft(n, 1, a.data(), ip.data(), w.data());
        hashes.add("cdft+1-" + std::to_string(n), a);
        // The inverse runs on the forward result, so this hash records the round trip through both
        // directions.
        cdft(n, -1, a.data(), ip.data(), w.data());
        hashes.add("cdft-1-" + std::to_string(n), a);
        a = x;
        // Starts again from x but keeps the ip and w left by cdft.
        cdft_f(n, a.data(), ip.data(), w.data());
        hashes.add("cdft_f-" + std::to_string(n), a);
        invcdft(n, a.data(), ip.data(), w.data());
        hashes.add("invcdft-" + std::to_string(n), a);

        // ip is zeroed again before the real transforms, as it was before the complex ones.
        std::fill(ip.begin(), ip.end(), 0);
        a = x;
        rdft(n, 1, a.data(), ip.data(), w.data());
        hashes.add("rdft+1-" + std::to_string(n), a);
        rdft(n, -1, a.data(), ip.data(), w.data());
        hashes.add("rdft-1-" + std::to_string(n), a);
    }
}

// The reverb's configurations (half and quarter rate, lc = 8) and one without spreading, on a
// decaying noise response.
void renderConvolution(rendertest::HashList& hashes)
{
    struct ConvCase {
        int taps, a, lc;
    };
    const std::vector<float> in = testSignal();
    for (const ConvCase& c : {ConvCase{75000, 128, 8}, ConvCase{37500, 64, 8},
                              ConvCase{75000, 64, 8}, ConvCase{1000, 64, 1}}) {
        std::vector<float> ir = noise(c.taps, 9);
        // The envelope falls to e^-6, about 0.0025, at the last tap.
        for (int i = 0; i < c.taps; ++i)
            ir[i] *= std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(c.taps));
        auto filter = std::make_unique<FFTFilt>();
        filter->Init_lc(ir.data(), c.taps, c.a, c.lc);
        // Stops this test before Apply if Init_lc did not set up the filter.
        ASSERT_TRUE(filter->initialised);
        std::vector<float> out = in;
        // Only whole blocks of a run: 20000 samples give 156 blocks of 128 or 312 of 64, leaving
        // the last 32 samples unfiltered.
        for (size_t pos = 0; pos + static_cast<size_t>(c.a) <= out.size(); pos += c.a)
            filter->Apply(Frame(c.a, out.data() + pos, 0));
        hashes.add("fftfilt-" + std::to_string(c.taps) + "-" + std::to_string(c.a) + "-lc" +
                       std::to_string(c.lc),
                   out);
    }
    // Long streams: the accumulator's bookkeeping goes through thousands of calls.
    for (const ConvCase& c : {ConvCase{37500, 64, 8}, ConvCase{1000, 64, 1}}) {
        std::vector<float> ir = noise(c.taps, 10);
        for (int i = 0; i < c.taps; ++i)
            ir[i] *= std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(c.taps));
        auto filter = std::make_unique<FFTFilt>();
        filter->Init_lc(ir.data(), c.taps, c.a, c.lc);
        ASSERT_TRUE(filter->initialised);
        // 400000 samples in blocks of 64 make 6250 calls to Apply.
        std::vector<float> out = noise(400000, 11);
        for (size_t pos = 0; pos + static_cast<size_t>(c.a) <= out.size(); pos += c.a)
            filter->Apply(Frame(c.a, out.data() + pos, 0));
        hashes.add("fftfilt-" + std::to_string(c.taps) + "-" + std::to_string(c.a) + "-lc" +
                       std::to_string(c.lc) + "-long",
                   out);
    }
}

TEST(DspRender, OutputBitsMatchTheCommittedHashes)
{
    rendertest::HashList hashes;
    renderFilters(hashes);
    renderResamplers(hashes);
    renderTransforms(hashes);
    renderConvolution(hashes);
    // writeOrCompare returns true when it has written the file, so that run is skipped instead of
    // passing without any comparison.
    if (hashes.writeOrCompare(VLK_TEST_DATA_DIR "/dsp_render.txt",
                              "Output bits of the DSP renders of tests/dsp_render_test.cpp."))
        GTEST_SKIP() << "wrote the hashes; review the diff before committing it";
}

} // namespace
