// Uniformly partitioned overlap-add convolution with a long impulse response.
#pragma once

#include "frame.h"

#include <cstdint>

// Convolves a stream of fixed blocks of a samples with an impulse response h:
//   y[t] = sum_k h[k] x[t - k - (2 lc - 1) a]
// The response is cut into partitions of partLen samples whose N-point spectra are computed once
// (N from a table of relative transform costs, with N >= L + partLen - 1 so that the circular
// convolution never wraps): the first by Init_lc, the others a share per call by the first lc
// calls, whose output is silent anyway, so that no call carries the whole set-up. lc calls of a
// samples form one input block of L = a * lc samples; its spectrum is multiplied with every
// partition spectrum, transformed back and added into the accumulator at the partition's
// offset, and the partitions are spread evenly over the lc calls that follow. The price is a fixed delay of 2 lc - 1 calls; lc = 1 convolves each call
// at once without delay. The accumulator is flushed toward zero after every call.
//
// Everything lives in fixed member buffers (about 3 MB), zeroed by the constructor so that no
// page of them is first touched on the audio thread: nothing is allocated, locked or thrown,
// also not by Init_lc, which may run on the audio thread. A configuration that does not fit the
// buffers is refused (initialised stays 0).
class FFTFilt
{
public:
    static constexpr int kMaxFftSize = 16384;      // complex points per transform
    static constexpr int kMaxSuperLen = 65536;     // a * lc
    static constexpr int kSpectraFloats = 300000;  // all partition spectra
    static constexpr int kAccumFloats = 182768;    // irLen + 2N

    FFTFilt();
    ~FFTFilt();

    // Chooses N and the partition length, transforms the partitions and starts from silence.
    // On success initialised = 1; on failure (no usable size, a configuration beyond the
    // buffers, or arguments that are not positive) initialised = 0.
    // Called on: the audio thread (the amplifier builds its reverb in a processed block).
    void Init_lc(float* ir, int irLen, int a, int lc);
    void Init(float* ir, int irLen, int a);

    // Replaces the first a (blockLen) samples of f with the convolution's output. A shorter frame
    // counts as padded with zeros and receives only its own samples; samples beyond a are left
    // alone. Does nothing while not initialised. Called on: the audio thread.
    void Apply(Frame f);

    // Starts the stream afresh from silence (input, pending output and accumulator cleared),
    // keeping the response and the configuration; does nothing while not initialised.
    void reset();

    // Clears the accumulator and leaves the object not initialised.
    void DeInit();

    int initialised;
    float* ir;    // borrowed, read only during Init_lc
    int irLen;
    int blockLen; // a
    int fftSize;  // N
    int partLen;  // 1: no usable size was found
    float work[32768] = {};
    int64_t lc;
    int64_t superLen; // L = a * lc
    int groupParts;   // G, partitions per scheduling slot
    float inBuf[65536] = {};
    float blockBuf[65536] = {};
    float outBuf[65536] = {};
    // Spectra are held bit-reversed and conjugated, in the order the inverse transform's
    // butterflies take them, so that their products need no reordering.
    float irSpectra[kSpectraFloats] = {}; // partition i at 2N * i
    // The accumulator's entries in use, irLen + 2N of them, start at accumBase (see window()).
    float accum[kAccumFloats] = {};
    float product[32768] = {};
    float inSpectrum[32768] = {};
    int ip[32768] = {};
    float w[32768] = {};
    int outIndex;
    float scale; // 1 / N
    int inIndex;
    // Partition spectra transformed so far (the others still hold their partition's samples),
    // and whether the input spectrum is still all zeros since the start.
    int spectraReady;
    bool silentInput;
    int accumBase;

private:
    int partitionCount() const;
    void buildSpectra(int count);
    // The accumulator entries in use: output sample k of the block being collected at window()[k].
    float* window() { return accum + accumBase; }
    void advanceWindow(int by);
    // Multiplies partitions [first, last] with inSpectrum and adds them into accum from offset o.
    void convolvePartitions(int first, int last, int o);
    void transformInput(const float* x, int count);
    void applyWithoutSpreading(float* x, int count);
};
