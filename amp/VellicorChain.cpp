// The amplifier's processing chain: design step, state clearing, control reactions and block
// processing of CVellicorClean. The control table is in VellicorClean.cpp.
//
// Signal flow at the chain rate (44.1 or 48 kHz): pre-filter, input high-pass pair, channel gain,
// first tube, (drive: flavor stages), channel tone stack, second tube, presence added, reverb
// added, channel volume, cabinet or a fixed gain of 0.3, output low-pass pair, limiting to +-1,
// then at 88.2 kHz and above interpolation back to the host rate, limited to +-1 again.
#include "VellicorClean.h"

#include "data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <iterator>

namespace {

// Decimation factor M for a host rate; 0 for a rate the chain does not run at.
int factorFor(int hostRate) {
    switch (hostRate) {
    case 44100:
    case 48000:
        return 1;
    case 88200:
    case 96000:
        return 2;
    case 176400:
    case 192000:
        return 4;
    default:
        return 0;
    }
}

// The rate the filters are designed for: the chain rate at the supported host rates.
int designRateFor(int hostRate) {
    const int m = factorFor(hostRate);
    return m ? hostRate / m : hostRate;
}

// The tables are read-only; the filters take plain pointers but never write through them.
float *table(const float *t) {
    return const_cast<float *>(t);
}

// The chain is mono: a second output channel carries what the first one does.
void copyToSecondChannel(float **outputs, unsigned channels, int frames) {
    if (channels == 2 && outputs[1] && outputs[1] != outputs[0])
        std::memcpy(outputs[1], outputs[0], static_cast<size_t>(frames) * sizeof(float));
}

// Input channel 0 unprocessed, on every output channel.
void passThrough(float **inputs, float **outputs, unsigned channels, int frames) {
    if (outputs[0] != inputs[0])
        std::memmove(outputs[0], inputs[0], static_cast<size_t>(frames) * sizeof(float));
    copyToSecondChannel(outputs, channels, frames);
}

// The stored responses decimated to the reverb's two rates (by R = 2 and 4, each by a fresh
// decimator, as the reverb takes them). They depend on neither the host rate nor the instance:
// computed once per process, by the first design step on the main thread, and only read after.
const float *reverbResponse(int type, int r) {
    struct Responses {
        float half[2][kIrLength / 2];
        float quarter[2][kIrLength / 4];
    };
    static Responses responses;
    static const bool decimated = [] {
        for (int type = 0; type < 2; ++type) {
            for (int r : {2, 4}) {
                Resample decimator;
                decimator.init(false, r);
                decimator.Apply(table(type == 0 ? sr2_full : sr3_full),
                                r == 2 ? responses.half[type] : responses.quarter[type], kIrLength);
            }
        }
        return true;
    }();
    (void)decimated;
    return r == 2 ? responses.half[type] : responses.quarter[type];
}

// The output's ceiling: full scale, +-1 (a value that is not a number passes; the callers have
// none).
float ceiling(float x) {
    return std::min(std::max(x, -1.0f), 1.0f);
}

// out[i] = ceiling(in[i] * gain) for i < n, four samples at a time: maxps and minps with the
// bound as first operand pick exactly what std::max and std::min pick above.
void scaleToCeiling(const float *in, float gain, float *out, int n) {
    const __m128 g = _mm_set1_ps(gain), lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i,
                      _mm_min_ps(hi, _mm_max_ps(lo, _mm_mul_ps(_mm_loadu_ps(in + i), g))));
    for (; i < n; ++i)
        out[i] = ceiling(in[i] * gain);
}

// Copies n samples, writing 0 for any that are not finite.
void copyFinite(const float *in, float *out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = std::isfinite(in[i]) ? in[i] : 0.0f;
}

bool allFinite(const float *x, int n) {
    float sum = 0.0f; // not a number once any sample is infinite or not a number
    for (int i = 0; i < n; ++i)
        sum += x[i] - x[i];
    return sum == 0.0f;
}

// Writes 0 over the samples of x[0..n) that are not finite; true if there were any.
bool zeroNonFinite(float *x, int n) {
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i])) {
            x[i] = 0.0f;
            found = true;
        }
    }
    return found;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Design and state
// ---------------------------------------------------------------------------------------------

bool CVellicorClean::initialize() {
    m_uMyHp = 1; // the first cabinet
    design(m_sampleRate, 0);
    clearStreams();
    return true;
}

void CVellicorClean::design(int hostRate, int cabinet) {
    const int fs = designRateFor(hostRate);
    m_designRate = fs;
    reverbResponse(0, 2); // decimated here, on the main thread, not by the first block
    m_tubeEcc.init(ECC);
    m_tubeEl.init(EL);
    m_prefilter.SosInit(kPrefilterSections, table(prefilrsos), table(prefilrg));
    m_revDown2.init(false, 2);
    m_revUp2.init(true, 2);
    m_revDown4.init(false, 4);
    m_revUp4.init(true, 4);
    m_inDown2.init(false, 2);
    m_outUp2.init(true, 2);
    m_inDown4.init(false, 4);
    m_outUp4.init(true, 4);
    m_cabinet = cabinet;
    m_cab.init(fs, cabinet);
    // The tone stacks and the flavor stages follow the controls' current values from here on, so
    // that an instance sounds the same however its values were reached (defaults, a restored
    // state, knob moves).
    m_stackClean.init(m_fCleanBass, m_fCleanMedium, m_fCleanHigh, fs);
    m_stackDrive.init(m_DriveBass, m_DriveMedium, m_DriveHigh, fs);
    m_cleanKnobs = {m_fCleanBass, m_fCleanMedium, m_fCleanHigh};
    m_driveKnobs = {m_DriveBass, m_DriveMedium, m_DriveHigh};
    m_flavor[0].Init(true, fs, 10000);
    m_flavor[1].Init(true, fs, 10000);
    m_flavor[2].Init(false, fs, 20);
    m_flavor[3].Init(false, fs, 20);
    tuneFlavor();
    m_presence[0].Init(true, fs, 5000);
    m_presence[1].Init(false, fs, 3500);
    m_presence[2].Init(true, fs, 5000);
    m_presence[3].Init(false, fs, 3500);
    m_inHighpass[0].Init(false, fs, 80);
    m_inHighpass[1].Init(false, fs, 80);
    m_outLowpass[0].Init(true, fs, 14000);
    m_outLowpass[1].Init(true, fs, 14000);
}

bool CVellicorClean::resetplugin() {
    m_stackClean.reset();
    m_stackDrive.reset();
    m_prefilter.SosResetmem();
    for (Resample *r : {&m_revDown2, &m_revUp2, &m_revDown4, &m_revUp4, &m_inDown2, &m_outUp2,
                        &m_inDown4, &m_outUp4})
        r->reset();
    m_cab.reset();
    for (RCfilt *bank : {m_flavor, m_presence})
        for (int k = 0; k < 4; ++k)
            bank[k].reset();
    for (RCfilt *pair : {m_inHighpass, m_outLowpass})
        for (int k = 0; k < 2; ++k)
            pair[k].reset();
    return true;
}

bool CVellicorClean::prepareForPlay() {
    // A new host rate gets its own design; the controls keep their values.
    if (factorFor(m_sampleRate) && designRateFor(m_sampleRate) != m_designRate)
        design(m_sampleRate, m_cabinet);
    // Activation starts from silence everywhere, the reverb's tail included. The reverb is set
    // up here, on the main thread, when the controls ask for another one than it holds, so that
    // the first block does not have to.
    resetplugin();
    clearStreams();
    if (m_designRate != 0 && (m_revRebuild.exchange(false, std::memory_order_acq_rel) ||
                              reverbOutOfDate()))
        buildReverb();
    else
        clearReverb();
    // The delay of the rate conversion, for the host to compensate.
    m_optionFloats[0] = static_cast<float>(conversionDelay());
    const bool smoothing = CPlugIn::prepareForPlay();
    // At other rates the chain passes its input through: the host is told it cannot run there.
    return smoothing && factorFor(m_sampleRate) != 0;
}

bool CVellicorClean::activate(bool active) {
    // Processing resumes after blocks that did not reach the chain (bypass): nothing that
    // waited in the rate conversion from before them is played.
    if (active) {
        for (Resample *r : {&m_inDown2, &m_outUp2, &m_inDown4, &m_outUp4})
            r->reset();
        clearStreams();
    }
    return true;
}

// True when the convolution is not set up for the reverb type and quality the controls hold.
bool CVellicorClean::reverbOutOfDate() const {
    return !m_reverb.initialised || (m_reverbtype == 0 ? 0 : 1) != m_revType ||
           (m_HQverb == 1 ? 2 : 4) != m_revFactor;
}

// The reverb as built, with nothing in it: no tail, no sub-block half collected.
void CVellicorClean::clearReverb() {
    m_reverb.reset();
    m_revFill = 0;
    std::fill(std::begin(m_revIn), std::end(m_revIn), 0.0f);
    std::fill(std::begin(m_revOut), std::end(m_revOut), 0.0f);
}

// Starts the rate-conversion streams afresh for the current host rate: nothing pending, and
// M - 1 samples of silence queued at the output (the delay that lets any block length through).
void CVellicorClean::clearStreams() {
    const int m = factorFor(m_sampleRate);
    m_streamFactor = m;
    m_inPending = 0;
    m_outQueued = m > 1 ? m - 1 : 0;
    std::fill(std::begin(m_outStage), std::end(m_outStage), 0.0f);
}

// How far the host-rate output lags the input at 88.2 kHz and above, in host samples: the
// decimator's group delay (N / 2 of its input samples, the filter being symmetric), the
// interpolator's (N / 2 of its output samples) and the M - 1 samples queued at the output; 0 at
// 44.1/48 kHz. N = 40 for M = 2 and 80 for M = 4, so 41 and 83 samples. Chain sample k carries
// host input M * (k - 10) and reaches host output M * (k + 10) + M - 1: shifted back by the
// latency, every M-th output sample falls on the base rate's sample grid.
int CVellicorClean::conversionDelay() const {
    if (m_streamFactor < 2)
        return 0;
    const Resample &down = m_streamFactor == 2 ? m_inDown2 : m_inDown4;
    const Resample &up = m_streamFactor == 2 ? m_outUp2 : m_outUp4;
    return down.order / 2 + up.order / 2 + m_streamFactor - 1;
}

// ---------------------------------------------------------------------------------------------
// Control reactions
// ---------------------------------------------------------------------------------------------

// Flavor f sweeps the low-pass pair from 3 kHz (f = 0) to 10 kHz (f = 1), then the high-pass
// pair from 20 Hz (f = 1) to 220 Hz (f = 2).
void CVellicorClean::tuneFlavor() {
    const float f = m_FlavorDrive;
    m_flavorTuning = f;
    int lowpass = 10000, highpass = 20;
    if (f < 1.0f)
        lowpass = static_cast<int>(7000.0f * f + 3000.0f);
    else
        highpass = static_cast<int>((f - 1.0f) * 200.0f + 20.0f);
    m_flavor[0].Modify(m_designRate, lowpass);
    m_flavor[1].Modify(m_designRate, lowpass);
    m_flavor[2].Modify(m_designRate, highpass);
    m_flavor[3].Modify(m_designRate, highpass);
}

// Re-designs a tone stack only when its knobs moved.
void CVellicorClean::followKnobs(Stack &stack, Knobs &designed, const Knobs &knobs) {
    if (knobs == designed)
        return;
    designed = knobs;
    stack.Update(knobs[0], knobs[1], knobs[2]);
}

// Hosts re-send unchanged values (automation lanes every block, every parameter after a
// restore): each reaction compares the control's value with what it last applied, so that such
// a write changes nothing.
bool CVellicorClean::userInterfaceChange(int controlId) {
    switch (controlId) {
    case 2:
        if (m_FlavorDrive != m_flavorTuning)
            tuneFlavor();
        break;
    case 3:
    case 4:
    case 5:
        followKnobs(m_stackClean, m_cleanKnobs, {m_fCleanBass, m_fCleanMedium, m_fCleanHigh});
        break;
    case 6:
    case 7:
    case 8:
        followKnobs(m_stackDrive, m_driveKnobs, {m_DriveBass, m_DriveMedium, m_DriveHigh});
        break;
    case 10:
        followKnobs(m_stackClean, m_cleanKnobs, {m_fCleanBass, m_fCleanMedium, m_fCleanHigh});
        followKnobs(m_stackDrive, m_driveKnobs, {m_DriveBass, m_DriveMedium, m_DriveHigh});
        break;
    case 13:
    case 15:
        // Nothing here: before each block the audio thread compares the reverb's type and
        // quality with the ones it was built for and rebuilds it only when they differ.
        break;
    case 41:
        // Only a real cabinet (1..5) is loaded; 0 bypasses the loaded one. The list control
        // announces only a change of entry.
        if (m_uMyHp >= 1 && m_uMyHp <= 5) {
            m_cabinet = static_cast<int>(m_uMyHp) - 1;
            m_cab.change(m_cabinet);
        }
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reverb
// ---------------------------------------------------------------------------------------------

// Sets the convolution up with the chosen response at the reverb's rate, for sub-blocks of
// kReverbBlock / R samples. Runs on the audio thread without allocating.
void CVellicorClean::buildReverb() {
    for (Resample *r : {&m_revDown2, &m_revUp2, &m_revDown4, &m_revUp4})
        r->reset();
    m_revDown2.init(false, 2);
    m_revUp2.init(true, 2);
    m_revDown4.init(false, 4);
    m_revUp4.init(true, 4);

    const int r = m_HQverb == 1 ? 2 : 4;
    m_revFactor = r;
    m_revType = m_reverbtype == 0 ? 0 : 1;
    // Init_lc starts the convolution afresh whatever it held; it transforms one partition of the
    // response now and the others over its first, silent calls.
    m_reverb.Init_lc(table(reverbResponse(m_revType, r)), kIrLength / r, kReverbBlock / r,
                     kReverbPartitions);

    clearReverb();
}

// One sub-block: down to the reverb's rate, convolved and scaled by the reverb level, back up.
// The down and up filters together are level-neutral; at level 0 the return is silent.
void CVellicorClean::runReverbBlock() {
    if (!m_reverb.initialised) {
        std::fill(std::begin(m_revOut), std::end(m_revOut), 0.0f);
        return;
    }
    const int r = m_revFactor;
    Resample &down = r == 2 ? m_revDown2 : m_revDown4;
    Resample &up = r == 2 ? m_revUp2 : m_revUp4;
    const float level = m_freverb_gain;
    if (level == 0.0f && allFinite(m_revIn, kReverbBlock)) {
        // Silent anyway: every sample of the scaled block is a zero, which the interpolator's
        // sums (started from +0) turn into +0. Only the histories move on, exactly as they would.
        down.skip(m_revIn, kReverbBlock);
        up.reset();
        std::fill(std::begin(m_revOut), std::end(m_revOut), 0.0f);
        return;
    }
    down.Apply(m_revIn, m_revBlock, kReverbBlock);
    Frame block(kReverbBlock / r, m_revBlock, m_designRate / r);
    if (level > 0.0f)
        m_reverb.Apply(block);
    block.ApplyGain(level);
    up.Apply(m_revBlock, m_revOut, kReverbBlock / r);
}

// Adds the reverb return to x[0..n) and collects x as the reverb's input. The return of a
// sub-block is played while the next one is collected, so the reverb's timing is the same for
// every host block length.
void CVellicorClean::addReverb(float *x, int n) {
    for (int done = 0; done < n;) {
        const int k = std::min(n - done, kReverbBlock - m_revFill);
        float *in = m_revIn + m_revFill;
        const float *ret = m_revOut + m_revFill;
        for (int i = 0; i < k; ++i) {
            in[i] = x[done + i];
            x[done + i] += ret[i];
        }
        m_revFill += k;
        done += k;
        if (m_revFill == kReverbBlock) {
            runReverbBlock();
            m_revFill = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Processing
// ---------------------------------------------------------------------------------------------

// Steps from the pre-filter to the output low-pass pair, in place on x[0..n). True if a sample
// overflowed in the stages before the first tube.
bool CVellicorClean::runChain(float *x, int n, int chainRate) {
    Frame frame(n, x, chainRate);
    m_prefilter.SosApply(frame);
    RCfilt::ApplyCascade(m_inHighpass, 2, x, n);
    // A huge but finite input can overflow these stages and leave their states not a number.
    // The tube turns such a sample into a finite end value, so it would never show at the
    // output and the states would stay broken: it is caught here.
    const bool overflowed = zeroNonFinite(x, n);

    const int canal = m_canal;
    if (canal == 0) {
        frame.ApplyGain(m_preGainClean);
        m_tubeEcc.Apply(frame);
        m_stackClean.Apply(frame);
    } else if (canal == 1) {
        frame.ApplyGain(10.0f * m_preGainDirty);
        m_tubeEcc.Apply(frame);
        RCfilt::ApplyCascade(m_flavor, 4, x, n);
        m_stackDrive.Apply(frame);
    }
    m_tubeEl.Apply(frame);

    std::memcpy(m_presenceBuf, x, static_cast<size_t>(n) * sizeof(float));
    RCfilt::ApplyCascade(m_presence, 4, m_presenceBuf, n);
    const float presence = m_fpresence;
    for (int i = 0; i < n; ++i)
        x[i] = m_presenceBuf[i] * presence * 5.0f + x[i];

    addReverb(x, n);

    if (canal == 0)
        frame.ApplyGain(4.0f * m_cleanVolume);
    else if (canal == 1)
        frame.ApplyGain(m_drivevolume);

    if (m_uMyHp > 0)
        m_cab.Apply(frame);
    else
        frame.ApplyGain(0.3f);
    RCfilt::ApplyCascade(m_outLowpass, 2, x, n);
    return overflowed;
}

bool CVellicorClean::processVSTAudioBuffer(float **inputs, float **outputs, unsigned channels,
                                           int frames) {
    if (!outputs || frames <= 0 || channels == 0 || !outputs[0])
        return false;
    if (!inputs || !inputs[0]) {
        // Nothing to process: the outputs are silent.
        std::fill(outputs[0], outputs[0] + frames, 0.0f);
        copyToSecondChannel(outputs, channels, frames);
        return false;
    }
    if (m_designRate == 0) {
        // Before the design step no filter is configured: the audio passes through.
        passThrough(inputs, outputs, channels, frames);
        return true;
    }
    const int m = factorFor(m_sampleRate);
    if (frames > kMaxBlock || m == 0) {
        passThrough(inputs, outputs, channels, frames);
        return false;
    }
    if (m != m_streamFactor)
        clearStreams();

    if (m_revRebuild.exchange(false, std::memory_order_acq_rel) || reverbOutOfDate())
        buildReverb();

    // Source: the host block at 44.1/48 kHz; above, whole groups of M host samples decimated
    // (the rest waits for the next block) and scaled by 1/M against the decimator's DC gain of
    // about M, so that levels do not depend on the host rate.
    int n = frames;
    float *out0 = outputs[0];
    if (m == 1) {
        copyFinite(inputs[0], m_frame, n);
    } else {
        copyFinite(inputs[0], m_inStage + m_inPending, frames);
        const int available = m_inPending + frames;
        n = available / m;
        if (n > 0) {
            (m == 2 ? m_inDown2 : m_inDown4).Apply(m_inStage, m_frame, n * m);
            Frame(n, m_frame, m_designRate).ApplyGain(1.0f / static_cast<float>(m));
        }
        m_inPending = available - n * m;
        std::memmove(m_inStage, m_inStage + n * m,
                     static_cast<size_t>(m_inPending) * sizeof(float));
    }

    // A sample that is not a number (or infinite), in the chain or at its end, clears the
    // filters and is written as 0; the reverb, which may hold it in its tail, is set up afresh.
    bool broken = n > 0 && runChain(m_frame, n, m_designRate);
    if (zeroNonFinite(m_frame, n))
        broken = true;

    // Limiting to +-1 at the chain rate, whatever the host rate: straight into the host's
    // output at 44.1/48 kHz, in place before the interpolation above.
    bool runaway = false;
    float *limited = m == 1 ? out0 : m_frame;
    for (int i = 0; i < n; ++i) {
        const float x = m_frame[i];
        if (std::fabs(static_cast<double>(x)) > 50.0)
            runaway = true;
        limited[i] = ceiling(x);
    }
    if (m > 1) {
        // Interpolate behind the queued samples, hand the host its block, keep the rest queued.
        // The interpolation rings around the limited samples (up to about 8 % past a sample at
        // +-1), so the host-rate output takes the same ceiling again.
        if (n > 0)
            (m == 2 ? m_outUp2 : m_outUp4).Apply(m_frame, m_outStage + m_outQueued, n);
        const int ready = m_outQueued + n * m;
        scaleToCeiling(m_outStage, static_cast<float>(m), out0, frames);
        m_outQueued = ready - frames;
        std::memmove(m_outStage, m_outStage + frames,
                     static_cast<size_t>(m_outQueued) * sizeof(float));
    }

    if (runaway || broken)
        resetplugin();
    if (broken)
        m_revRebuild.store(true, std::memory_order_release);

    copyToSecondChannel(outputs, channels, frames);
    return true;
}
