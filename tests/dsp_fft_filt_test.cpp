// Partitioned convolution: size choice and capacities, the delay of the spread schedule, accuracy
// against direct convolution, the flushed accumulator, restart, frame bounds and allocation.
#include "fft_filt.h"

#include "dsp_test_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <vector>

// Test-only allocation counter: every operator new of this test program passes here. The pairs
// are malloc and free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Counts every operator new call in the test program. Relaxed ordering is enough because only the
// total is read.
std::atomic<long> g_allocations{0};
}

// Replaces the global allocator for the whole test binary, so allocations by gtest and by the
// tests count as well. The allocation test therefore compares the counter before and after, not
// its absolute value.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request still gets a distinct non-null block from malloc(1). A failed malloc
    // throws bad_alloc, as operator new must.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Both delete forms call free to match the malloc in operator new; the sized form ignores the
// size.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {


// n must be at least 1.
std::vector<float> unitImpulse(int n)
{
    std::vector<float> v(n, 0.0f);
    v[0] = 1.0f;
    return v;
}

// Runs the whole signal through the filter in calls of a samples (the signal length is a
// multiple of a).
std::vector<float> run(FFTFilt& filter, const std::vector<float>& in, int a)
{
    // Filters a copy in place, a samples per call; a tail shorter than a would be left unfiltered,
    // which is why the length must be a multiple of a.
    std::vector<float> out = in;
    for (size_t pos = 0; pos + a <= out.size(); pos += a)
        filter.Apply(Frame(a, out.data() + pos, 22050));
    return out;
}

// y[t] = sum h[k] x[t - k - delay], in double precision.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& h,
                                      int delay)
{
    std::vector<double> y(x.size(), 0.0);
    // Output before the delay stays zero. last keeps t - delay - k non-negative and inside the
    // response.
    for (size_t t = delay; t < x.size(); ++t) {
        const size_t last = std::min(h.size() - 1, t - delay);
        double sum = 0.0;
        for (size_t k = 0; k <= last; ++k)
            sum += static_cast<double>(h[k]) * x[t - delay - k];
        y[t] = sum;
    }
    return y;
}

// volatile forces v + 1 to be rounded to float. A value v is a fixed point when flush(v) == v;
// 1e-9 is not, since 1e-9f + 1.0f rounds to 1.0f and the result is 0.
float flush(float v)
{
    volatile float shifted = v + 1.0f;
    return shifted - 1.0f;
}

TEST(FFTFiltSetUp, ChoosesSizesAndPartitionsByCost)
{
    struct Case {
        int irLen, a, lc;
        int fftSize, partLen, partitions, groupParts;
    };
    // partLen is fftSize - superLen + 1 with superLen = a * lc: 8192 - 2048 + 1 = 6145 for a =
    // 256, and 256 - 64 + 1 = 193 for lc = 1. Partitions are irLen / partLen + 1: 75000 / 6145 =
    // 12, so 13.
    const Case cases[] = {
        {75000, 256, 8, 8192, 6145, 13, 1},
        {37500, 128, 8, 4096, 3073, 13, 1},
        {75000, 64, 8, 4096, 3585, 21, 2},
        {1000, 64, 1, 256, 193, 6, 6},
    };
    // One object is set up case after case without DeInit, so Init_lc must replace an earlier
    // set-up.
    auto filter = std::make_unique<FFTFilt>();
    EXPECT_EQ(0, filter->initialised);
    for (const Case& c : cases) {
        std::vector<float> ir = dsptest::noise(c.irLen, 1);
        filter->Init_lc(ir.data(), c.irLen, c.a, c.lc);
        EXPECT_EQ(1, filter->initialised) << c.irLen << " " << c.a;
        EXPECT_EQ(c.fftSize, filter->fftSize) << c.irLen << " " << c.a;
        ASSERT_EQ(c.partLen, filter->partLen) << c.irLen << " " << c.a;
        EXPECT_EQ(c.partitions, filter->irLen / filter->partLen + 1) << c.irLen << " " << c.a;
        EXPECT_EQ(c.groupParts, filter->groupParts) << c.irLen << " " << c.a;
        EXPECT_EQ(c.a, filter->blockLen);
        EXPECT_EQ(c.a * c.lc, filter->superLen);
        EXPECT_EQ(1.0f / c.fftSize, filter->scale);
    }
}

// initialised after Init_lc with lc = 8, and whether a usable size was found at all (partLen > 1)
// when it was refused.
TEST(FFTFiltSetUp, CapacityEdgesOfTheAmplifierResponses)
{
    struct Case {
        int irLen, a;
        bool fits;
        bool sizeFound;
    };
    // Capacity does not rise steadily with a. At 75000 samples, a = 503 fits, 504 to 708 do not,
    // 709 to 1006 fit again, and from 2048 no size is found at all.
    const Case cases[] = {
        {75000, 1, true, true},      {75000, 503, true, true},    {75000, 504, false, true},
        {75000, 512, false, true},   {75000, 708, false, true},   {75000, 709, true, true},
        {75000, 1006, true, true},   {75000, 1007, false, true},  {75000, 2047, false, true},
        {75000, 2048, false, false}, {37500, 1, true, true},      {37500, 763, true, true},
        {37500, 764, false, true},   {37500, 1023, false, true},  {37500, 1024, false, false},
        {37500, 1378, false, false}, {37500, 1379, true, true},   {37500, 1527, true, true},
        {37500, 1528, false, true},  {37500, 2047, false, true},  {37500, 2048, false, false},
    };
    auto filter = std::make_unique<FFTFilt>();
    std::vector<float> ir = dsptest::noise(75000, 2);
    for (const Case& c : cases) {
        filter->Init_lc(ir.data(), c.irLen, c.a, 8);
        EXPECT_EQ(c.fits ? 1 : 0, filter->initialised) << c.irLen << " a " << c.a;
        ASSERT_EQ(c.sizeFound, filter->partLen > 1) << c.irLen << " a " << c.a;
        if (c.fits) {
            const int parts = filter->irLen / filter->partLen + 1;
            // For every accepted set-up, the partition spectra and the accumulator fit the fixed
            // buffers.
            EXPECT_LE(parts * 2 * filter->fftSize, FFTFilt::kSpectraFloats);
            EXPECT_LE(filter->irLen + 2 * filter->fftSize, FFTFilt::kAccumFloats);
        }
    }
}

TEST(FFTFiltSetUp, RefusesUnusableArguments)
{
    struct Case {
        const char* what;
        bool nullResponse;
        int irLen, a, lc;
    };
    const Case cases[] = {
        {"no usable size", false, 40, 2, 8},
        {"block of 16384", false, 75000, 2048, 8},
        {"a * lc beyond the input buffers", false, 75000, 8193, 8},
        {"a * lc overflowing int", false, 75000, 1 << 20, 1 << 20},
        {"zero lc", false, 1000, 64, 0},
        {"negative lc", false, 1000, 64, -1},
        {"zero block", false, 1000, 0, 8},
        {"negative block", false, 1000, -64, 8},
        {"empty response", false, 0, 64, 8},
        {"response beyond the accumulator", false, 2147483647, 64, 8},
        {"missing response", true, 1000, 64, 8},
    };
    auto filter = std::make_unique<FFTFilt>();
    std::vector<float> ir = dsptest::noise(75000, 3);
    for (const Case& c : cases) {
        // A valid set-up comes first, so each case shows that a refused Init_lc clears initialised
        // rather than keeping the old set-up.
        filter->Init_lc(ir.data(), 8000, 64, 8);
        ASSERT_EQ(1, filter->initialised);
        filter->Init_lc(c.nullResponse ? nullptr : ir.data(), c.irLen, c.a, c.lc);
        EXPECT_EQ(0, filter->initialised) << c.what;
        // a refused convolution leaves the frame alone
        std::vector<float> block = dsptest::noise(64, 4);
        const std::vector<float> before = block;
        filter->Apply(Frame(64, block.data(), 22050));
        EXPECT_EQ(before, block) << c.what;
    }
}

// lc > 1 delays by 2 lc - 1 calls, lc = 1 not at all.
TEST(FFTFiltDelay, UnitResponsePassesTheInputDelayedBy2LcMinus1Calls)
{
    struct Case {
        int lc, a;
    };
    // a = 37 checks a block size that is not a power of two. The delays are 15 * 64 = 960, 15 * 37
    // = 555, 0 and 3 * 128 = 384 samples.
    const Case cases[] = {{8, 64}, {8, 37}, {1, 64}, {2, 128}};
    for (const Case& c : cases) {
        auto filter = std::make_unique<FFTFilt>();
        std::vector<float> ir = unitImpulse(8000);
        filter->Init_lc(ir.data(), 8000, c.a, c.lc);
        ASSERT_EQ(1, filter->initialised);
        const int delay = c.lc == 1 ? 0 : (2 * c.lc - 1) * c.a;
        const std::vector<float> in = dsptest::noise(c.a * 200, 5);
        const std::vector<float> out = run(*filter, in, c.a);
        // The leading samples must be exactly zero, not merely small.
        for (int t = 0; t < delay; ++t)
            ASSERT_EQ(0.0f, out[t]) << "lc " << c.lc << " t " << t;
        for (size_t t = delay; t < out.size(); ++t)
            ASSERT_NEAR(in[t - delay], out[t], 1e-6) << "lc " << c.lc << " t " << t;
    }
}

TEST(FFTFiltDelay, ImpulseInTheFirstCallShowsTheResponseFrom15a)
{
    const int a = 64, irLen = 5000;
    std::vector<float> ir = dsptest::noise(irLen, 6);
    auto filter = std::make_unique<FFTFilt>();
    filter->Init_lc(ir.data(), irLen, a, 8);
    ASSERT_EQ(1, filter->initialised);
    std::vector<float> in(a * 120, 0.0f);
    in[0] = 1.0f;
    const std::vector<float> out = run(*filter, in, a);
    // (2 * 8 - 1) * 64 = 960 silent samples, then the response itself, then silence.
    for (int t = 0; t < 15 * a; ++t)
        ASSERT_EQ(0.0f, out[t]) << t;
    for (int k = 0; k < irLen; ++k)
        ASSERT_NEAR(ir[k], out[15 * a + k], 1e-6) << k;
    for (size_t t = 15 * a + irLen; t < out.size(); ++t)
        ASSERT_NEAR(0.0f, out[t], 1e-6) << t;
}

TEST(FFTFiltAccuracy, LongRandomResponseMatchesDirectConvolution)
{
    struct Case {
        int irLen, a, lc;
    };
    const Case cases[] = {{6000, 64, 8}, {6000, 32, 8}, {4000, 100, 1}, {3000, 48, 3}};
    for (const Case& c : cases) {
        std::vector<float> ir = dsptest::noise(c.irLen, 7);
        // Weights the noise so it falls to e^-3 of its start by the end.
        for (int k = 0; k < c.irLen; ++k)
            ir[k] *= std::exp(-3.0f * k / c.irLen);
        auto filter = std::make_unique<FFTFilt>();
        filter->Init_lc(ir.data(), c.irLen, c.a, c.lc);
        ASSERT_EQ(1, filter->initialised);
        // Enough calls for the delay and the whole response to pass: (6000 + 1024) / 64 + 20 = 129
        // calls for the first case.
        const int calls = (c.irLen + 2 * c.lc * c.a) / c.a + 20;
        const std::vector<float> in = dsptest::noise(c.a * calls, 8);
        const std::vector<float> out = run(*filter, in, c.a);
        const int delay = c.lc == 1 ? 0 : (2 * c.lc - 1) * c.a;
        const std::vector<double> ref = directConvolution(in, ir, delay);
        double err = 0.0, peak = 0.0;
        for (size_t t = 0; t < ref.size(); ++t) {
            err = std::max(err, std::fabs(out[t] - ref[t]));
            peak = std::max(peak, std::fabs(ref[t]));
        }
        // The error is taken relative to the largest reference sample, so the bound holds at any
        // signal level.
        EXPECT_LT(err / peak, 2e-6) << c.irLen << " " << c.a << " " << c.lc;
    }
}

// Every accumulator entry (the ones in use wherever they sit in the buffer, and the ones left
// behind) is a fixed point of the flush after every call, which is what makes flushing only the
// entries a call touched the same as flushing them all. Contributions
// below the flush threshold never reach the output.
TEST(FFTFiltFlush, AccumulatorStaysFlushed)
{
    const int a = 64, irLen = 4000;
    std::vector<float> ir = dsptest::noise(irLen, 9);
    // Scaling by 1e-9 keeps every contribution tiny, so the flush must remove them all.
    for (float& v : ir)
        v *= 1e-9f;
    auto filter = std::make_unique<FFTFilt>();
    filter->Init_lc(ir.data(), irLen, a, 8);
    ASSERT_EQ(1, filter->initialised);
    // Checks all kAccumFloats entries, not only those a call touched.
    const int used = FFTFilt::kAccumFloats;
    const std::vector<float> in = dsptest::noise(a * 150, 10);
    std::vector<float> out = in;
    for (int call = 0; call < 150; ++call) {
        filter->Apply(Frame(a, out.data() + call * a, 22050));
        for (int k = 0; k < used; ++k)
            ASSERT_EQ(flush(filter->accum[k]), filter->accum[k]) << "call " << call << " k " << k;
    }
    // this configuration cuts every output block from entries flushed by earlier calls
    ASSERT_GE(7 * filter->groupParts * filter->partLen, filter->superLen);
    // Every output sample must be exactly zero.
    for (float v : out)
        ASSERT_EQ(0.0f, v);
}

// Starting again, by DeInit then Init_lc or by reset anywhere in the spread schedule (which
// keeps the response), gives the output of a fresh object.
TEST(FFTFiltLifecycle, RestartBehavesLikeAFreshObject)
{
    const int a = 64, irLen = 5000;
    std::vector<float> ir = dsptest::noise(irLen, 11);
    const std::vector<float> in = dsptest::noise(a * 100, 12);
    // Covers both the spread schedule (lc = 8) and lc = 1.
    for (int lc : {8, 1}) {
        auto fresh = std::make_unique<FFTFilt>();
        fresh->Init_lc(ir.data(), irLen, a, lc);
        const std::vector<float> expected = run(*fresh, in, a);
        for (bool viaReset : {false, true}) {
            // Restart points inside the first lc calls (1, 5 and 8) and beyond them (37).
            for (int calls : {1, 5, 8, 37}) {
                auto used = std::make_unique<FFTFilt>();
                used->Init_lc(ir.data(), irLen, a, lc);
                ASSERT_EQ(1, used->initialised);
                // Different noise before the restart, so any leftover state would change the
                // output.
                run(*used, dsptest::noise(a * calls, 13), a);
                if (viaReset) {
                    used->reset();
                    EXPECT_EQ(1, used->initialised);
                } else {
                    used->DeInit();
                    EXPECT_EQ(0, used->initialised);
                    // not set up: the frame is left alone
                    std::vector<float> block = in;
                    used->Apply(Frame(a, block.data(), 22050));
                    EXPECT_EQ(in, block);
                    used->Init_lc(ir.data(), irLen, a, lc);
                }
                const std::vector<float> out = run(*used, in, a);
                // memcmp compares bits, so the restarted output must be identical, not merely
                // close.
                EXPECT_EQ(0, std::memcmp(out.data(), expected.data(), in.size() * sizeof(float)))
                    << "lc " << lc << (viaReset ? " reset" : " DeInit") << " after " << calls;
            }
        }
    }
    auto never = std::make_unique<FFTFilt>();
    // reset on an object never set up leaves it not set up.
    never->reset();
    EXPECT_EQ(0, never->initialised);
}

// The partition spectra are built over the first calls, but from a copy: the caller's response
// may change or go away as soon as Init_lc returns.
TEST(FFTFiltLifecycle, ResponseIsReadOnlyDuringSetUp)
{
    const int a = 64, irLen = 20000;
    const std::vector<float> ir = dsptest::noise(irLen, 18);
    const std::vector<float> in = dsptest::noise(a * 60, 19);
    auto kept = std::make_unique<FFTFilt>();
    kept->Init_lc(const_cast<float*>(ir.data()), irLen, a, 8);
    auto changed = std::make_unique<FFTFilt>();
    std::vector<float> scratch = ir;
    changed->Init_lc(scratch.data(), irLen, a, 8);
    // Overwritten right after Init_lc and before the first Apply, so a later read of the caller's
    // response would put 1e30 into the output.
    std::fill(scratch.begin(), scratch.end(), 1e30f);
    const std::vector<float> expected = run(*kept, in, a);
    const std::vector<float> out = run(*changed, in, a);
    EXPECT_EQ(0, std::memcmp(out.data(), expected.data(), in.size() * sizeof(float)));
    // Energy above 1 rules out both filters agreeing only because they output silence.
    double energy = 0.0;
    for (float v : out)
        energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 1.0);
}

TEST(FFTFiltLifecycle, ApplyBeforeSetUpLeavesTheFrameUnchanged)
{
    auto filter = std::make_unique<FFTFilt>();
    std::vector<float> block = dsptest::noise(256, 14);
    const std::vector<float> before = block;
    filter->Apply(Frame(256, block.data(), 22050));
    EXPECT_EQ(before, block);
}

// A frame shorter than the block counts as padded with zeros and receives only its own samples;
// a longer one keeps the samples beyond the block.
TEST(FFTFiltFrames, ApplyStaysInsideTheFrame)
{
    const int a = 64, irLen = 8000;
    std::vector<float> ir = unitImpulse(irLen);
    for (int lc : {8, 1}) {
        auto shortFrames = std::make_unique<FFTFilt>();
        auto padded = std::make_unique<FFTFilt>();
        shortFrames->Init_lc(ir.data(), irLen, a, lc);
        padded->Init_lc(ir.data(), irLen, a, lc);
        ASSERT_EQ(1, shortFrames->initialised);
        for (int call = 0; call < 60; ++call) {
            // Frame lengths vary: every third call is empty, and the rest are (call * 7) mod 64
            // samples, so call 1 has 7 and call 10 has 6.
            const int len = call % 3 == 0 ? 0 : (call * 7) % a;
            const std::vector<float> x = dsptest::noise(a, 100 + call);
            // exactly len samples: the sanitizer reports any access beyond them
            std::unique_ptr<float[]> exact(new float[len + 1]);
            std::copy(x.begin(), x.begin() + len, exact.get());
            // An empty frame passes a null pointer, which Apply must not touch.
            shortFrames->Apply(Frame(len, len == 0 ? nullptr : exact.get(), 22050));
            std::vector<float> full(x.begin(), x.begin() + len);
            full.resize(a, 0.0f);
            // The reference filter gets the same samples padded with zeros to a full block, and
            // the short frame must receive the same first len outputs.
            padded->Apply(Frame(a, full.data(), 22050));
            for (int k = 0; k < len; ++k)
                ASSERT_EQ(full[k], exact[k]) << "lc " << lc << " call " << call << " k " << k;
        }
        std::vector<float> longFrame = dsptest::noise(3 * a, 15);
        const std::vector<float> before = longFrame;
        shortFrames->Apply(Frame(3 * a, longFrame.data(), 22050));
        // Only the first a samples of a longer frame may change.
        EXPECT_TRUE(std::equal(before.begin() + a, before.end(), longFrame.begin() + a));
    }
}

TEST(FFTFiltAllocation, SetUpApplyAndTearDownAllocateNothing)
{
    std::vector<float> ir75 = dsptest::noise(75000, 16);
    std::vector<float> block = dsptest::noise(512, 17);
    auto filter = std::make_unique<FFTFilt>();
    // Read after the vectors and the filter exist, so only the calls below are measured.
    const long before = g_allocations.load();
    for (int a : {32, 128}) {
        filter->Init_lc(ir75.data(), 75000, a, 8);
        ASSERT_EQ(1, filter->initialised);
        for (int call = 0; call < 40; ++call)
            filter->Apply(Frame(a, block.data(), 22050));
        filter->DeInit();
        // A shorter response after DeInit; when the loop moves to a = 128, the next set-up follows
        // without DeInit.
        filter->Init_lc(ir75.data(), 37500, a, 8);
        ASSERT_EQ(1, filter->initialised);
        for (int call = 0; call < 40; ++call)
            filter->Apply(Frame(a, block.data(), 22050));
    }
    // a = 504 is refused at 75000 samples, as in the capacity table, and the refusal must not
    // allocate either.
    filter->Init_lc(ir75.data(), 75000, 504, 8); // refused
    EXPECT_EQ(before, g_allocations.load());
}

} // namespace
