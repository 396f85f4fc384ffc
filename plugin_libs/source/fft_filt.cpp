#include "fft_filt.h"

#include "fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {

// Candidate transform sizes and their relative costs.
const int kSizes[17] = {2,   4,    8,    16,   32,   64,    128,   256,   512,
                        1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072};
const int kFftFlops[17] = {1,   1,    2,    3,    8,     15,    35,    69,   181,
                           330, 743, 1519, 3509, 7121, 15000, 40000, 0};

// The first `count` samples of x as real parts, zero elsewhere, over `points` complex points.
void loadReal(float* dst, const float* x, int count, int points)
{
    std::memset(dst, 0, sizeof(float) * 2 * static_cast<size_t>(points));
    for (int k = 0; k < count; ++k)
        dst[2 * k] = x[k];
}

} // namespace

FFTFilt::FFTFilt() : initialised(0) {}

FFTFilt::~FFTFilt()
{
    DeInit();
}

void FFTFilt::DeInit()
{
    std::fill(accum, accum + kAccumFloats, 0.0f);
    accumBase = 0;
    initialised = 0;
}

void FFTFilt::reset()
{
    if (!initialised)
        return;
    outIndex = 0;
    inIndex = 0;
    std::fill(inBuf, inBuf + superLen, 0.0f);
    std::fill(blockBuf, blockBuf + superLen, 0.0f);
    std::fill(outBuf, outBuf + superLen, 0.0f);
    std::fill(inSpectrum, inSpectrum + 2 * fftSize, 0.0f);
    silentInput = true;
    accumBase = 0;
    std::fill(accum, accum + irLen + 2 * fftSize, 0.0f);
}

void FFTFilt::Init(float* ir_, int irLen_, int a)
{
    Init_lc(ir_, irLen_, a, 1);
}

int FFTFilt::partitionCount() const
{
    return irLen / partLen + 1;
}

void FFTFilt::Init_lc(float* ir_, int irLen_, int a, int lc_)
{
    initialised = 0;
    // Refused before anything is written: a block that would not fit the input buffers.
    if (ir_ == nullptr || irLen_ <= 0 || a <= 0 || lc_ <= 0 ||
        static_cast<int64_t>(a) * lc_ > kMaxSuperLen)
        return;

    irLen = irLen_;
    ir = ir_;
    blockLen = a;
    lc = lc_;
    superLen = static_cast<int64_t>(a) * lc_;
    outIndex = 0;
    inIndex = 0;
    std::fill(inBuf, inBuf + superLen, 0.0f);
    std::fill(blockBuf, blockBuf + superLen, 0.0f);
    std::fill(outBuf, outBuf + superLen, 0.0f);

    // The size whose partition count times transform cost is lowest, with at least lc
    // partitions; sizes above the largest transform only lower the bar.
    fftSize = static_cast<int>(superLen);
    partLen = 1;
    float bestCost = 7583333376.0f;
    for (int i = 0; i < 17; ++i) {
        const int64_t e = kSizes[i] - (superLen - 1);
        if (e <= 0 || e >= irLen)
            continue;
        if ((irLen / e + 1) / lc < 1)
            continue;
        const float parts = static_cast<float>(irLen) / static_cast<float>(e);
        const double cost = std::ceil(static_cast<double>(parts)) * kFftFlops[i];
        if (cost < bestCost) {
            bestCost = static_cast<float>(cost);
            if (kSizes[i] <= kMaxFftSize) {
                fftSize = kSizes[i];
                partLen = static_cast<int>(e);
            }
        }
    }
    if (partLen == 1)
        return;

    const int n2 = 2 * fftSize;
    const int parts = partitionCount();
    // Refused: spectra or accumulator beyond their buffers.
    if (static_cast<int64_t>(parts) * n2 > kSpectraFloats ||
        static_cast<int64_t>(irLen) + n2 > kAccumFloats)
        return;

    groupParts = static_cast<int>((irLen / partLen + 1) / lc);
    scale = static_cast<float>(1.0 / fftSize);

    // Each partition's samples wait in its own spectrum's place; the first is transformed now
    // (building the tables unless they already hold this size), the others by the first lc calls
    // (see Apply).
    for (int i = 0; i < parts; ++i) {
        const int start = i * partLen;
        const int count = std::min(partLen, irLen - start);
        float* spectrum = irSpectra + static_cast<size_t>(n2) * i;
        std::copy(ir + start, ir + start + count, spectrum);
        std::fill(spectrum + count, spectrum + partLen, 0.0f);
    }
    if (ip[0] != n2 >> 2) {
        std::fill(ip, ip + n2, 0);
        std::fill(w, w + n2, 0.0f);
    }
    spectraReady = 0;
    buildSpectra(lc == 1 ? parts : 1);

    std::fill(inSpectrum, inSpectrum + n2, 0.0f);
    silentInput = true;
    accumBase = 0;
    std::fill(accum, accum + irLen + n2, 0.0f);
    initialised = 1;
}

// Transforms the next `count` partitions (or the rest) from their samples into their spectra.
void FFTFilt::buildSpectra(int count)
{
    const int n2 = 2 * fftSize;
    const int end = std::min(partitionCount(), spectraReady + count);
    for (; spectraReady < end; ++spectraReady) {
        float* spectrum = irSpectra + static_cast<size_t>(n2) * spectraReady;
        loadReal(work, spectrum, partLen, fftSize);
        cdft(n2, 1, work, ip, w);
        bitrv2conjOnly(n2, work, ip);
        std::memcpy(spectrum, work, sizeof(float) * n2);
    }
}

void FFTFilt::convolvePartitions(int first, int last, int o)
{
    const int n2 = 2 * fftSize;
    for (int i = first; i <= last; ++i, o += partLen) {
        invcdftProductAccumulate(n2, irSpectra + static_cast<size_t>(n2) * i, inSpectrum, product,
                                 w, window() + o, scale);
    }
}

void FFTFilt::transformInput(const float* x, int count)
{
    loadReal(inSpectrum, x, count, fftSize);
    cdft_f(2 * fftSize, inSpectrum, ip, w);
    bitrv2conjOnly(2 * fftSize, inSpectrum, ip);
    silentInput = false;
}

// The accumulator entries outside the range a call touched hold values that are already flushed,
// and the flush leaves a flushed value as it is; so flushing only the touched range gives the
// same accumulator as flushing all irLen + 2N entries.
void FFTFilt::Apply(Frame f)
{
    if (!initialised)
        return;
    float* x = f.GetFrame();
    const int a = blockLen;
    const int count = x == nullptr ? 0 : std::max(0, std::min(f.GetFrameLength(), a));
    if (lc == 1) {
        applyWithoutSpreading(x, count);
        return;
    }

    const int slots = static_cast<int>(lc);
    const int L = static_cast<int>(superLen);
    float* slot = inBuf + static_cast<size_t>(inIndex) * a;
    std::copy(x, x + count, slot);
    std::fill(slot + count, slot + a, 0.0f);
    inIndex += 1;
    const bool blockComplete = inIndex == slots;
    if (blockComplete)
        inIndex = 0;
    const int g = inIndex == 0 ? slots - 1 : inIndex - 1;

    const int first = g * groupParts;
    const int last = g == slots - 1 ? partitionCount() - 1 : (g + 1) * groupParts - 1;
    int touchedBegin = 0, touchedEnd = 0;
    if (silentInput) {
        // Until the first block after a start is complete the input spectrum is all zeros and
        // the partitions would add nothing to the accumulator (it holds +0 everywhere, and
        // +0 + -0 is +0): these calls build the remaining partition spectra instead, a share
        // each, so that all are ready when the first block's products begin.
        buildSpectra((partitionCount() + slots - 1) / slots);
    } else {
        buildSpectra(last + 1 - spectraReady);
        convolvePartitions(first, last, first * partLen);
        touchedBegin = first * partLen;
        touchedEnd = last * partLen + fftSize;
    }

    if (g == slots - 1) {
        std::copy(window(), window() + L, blockBuf);
        std::copy(blockBuf, blockBuf + L, outBuf);
        advanceWindow(L);
        outIndex = 0;
        touchedBegin = std::max(0, touchedBegin - L);
        touchedEnd = std::max(0, touchedEnd - L);
    }

    if (blockComplete) {
        std::copy(inBuf, inBuf + L, blockBuf);
        transformInput(blockBuf, L);
    }

    if (touchedEnd > touchedBegin)
        UNDENORMALISE_VEC(window() + touchedBegin, touchedEnd - touchedBegin);

    const float* out = outBuf + static_cast<size_t>(outIndex) * a;
    std::copy(out, out + count, x);
    outIndex += 1;
}

// The window moves on by `by` samples: its first `by` entries leave it, its entries from irLen on
// become 0, exactly as if the accumulator were shifted down. It slides along the buffer and is
// moved back to the buffer's start only when it would run past the end.
void FFTFilt::advanceWindow(int by)
{
    const int used = irLen + 2 * fftSize;
    if (accumBase + by + used <= kAccumFloats) {
        accumBase += by;
    } else {
        std::memmove(accum, window() + by, sizeof(float) * irLen);
        accumBase = 0;
    }
    std::fill(window() + irLen, window() + used, 0.0f);
}

void FFTFilt::applyWithoutSpreading(float* x, int count)
{
    const int a = blockLen;
    inIndex = 0;
    transformInput(x, count);
    const int last = partitionCount() - 1;
    convolvePartitions(0, last, 0);
    std::copy(window(), window() + count, x);
    advanceWindow(a);
    const int touchedEnd = last * partLen + fftSize - a;
    if (touchedEnd > 0)
        UNDENORMALISE_VEC(window(), touchedEnd);
}
