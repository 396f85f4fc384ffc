// The amplifier product: a two-channel guitar amplifier on a mono signal, written against the
// plug-in framework. Its 18 controls are one data table (VellicorClean.cpp); initUI turns the
// table into control descriptors bound to the members below.
#pragma once

#include "core/plugin.h"

#include "fft_filt.h"
#include "filtering.h"
#include "hp.h"
#include "stack.h"
#include "tube.h"

#include <array>
#include <atomic>

class CVellicorClean : public CPlugIn {
public:
    CVellicorClean();
    ~CVellicorClean() override;

    // Called on: main thread (activation). Designs the filters again when the host rate changed
    // (keeping every control's value), clears the processing state (the reverb's tail too),
    // states the latency of the host rate (the rate conversion's whole delay: 41 samples at
    // 88.2/96 kHz, 83 at 176.4/192 kHz, else 0) in m_optionFloats[0], then starts the smoothers.
    bool prepareForPlay() override;
    // Called on: audio thread; per-frame path (unused: the product processes blocks).
    bool processAudioFrame(float *in, float *out, unsigned inputChannels,
                           unsigned outputChannels) override;
    // Called on: the thread that wrote the control. Re-tunes the filters the control drives when
    // its value differs from the one they were tuned for; a changed reverb type or quality is
    // rebuilt by the next block.
    bool userInterfaceChange(int controlId) override;
    // Called on: main thread, once after construction: the design step for m_sampleRate; selects
    // the first cabinet.
    bool initialize() override;
    bool joystickControlChange(float A, float B, float C, float D, float ACMix,
                               float BDMix) override;
    bool processSorbelAudioBuffer(float *in, float *out, unsigned inputChannels,
                                  unsigned outputChannels, unsigned frames) override;
    // Called on: audio thread, once per block of 1 to 8192 samples at 44.1, 48, 88.2, 96, 176.4
    // or 192 kHz; any other block passes input channel 0 through and returns false. A second
    // output channel always carries the first one; without an input the outputs are silent.
    bool processVSTAudioBuffer(float **inputs, float **outputs, unsigned channels,
                               int frames) override;
    bool midiNoteOn(unsigned channel, unsigned note, unsigned velocity) override;
    bool midiNoteOff(unsigned channel, unsigned note, unsigned velocity, bool allNotesOff) override;
    bool midiModWheel(unsigned channel, unsigned value) override;
    bool midiPitchBend(unsigned channel, int value, float normalizedValue) override;
    bool midiClock() override;
    bool midiMessage(unsigned char channel, unsigned char status, unsigned char data1,
                     unsigned char data2) override;
    // Called on: main thread, from the constructor. Builds the 18 controls once.
    bool initUI() override;
    void *showGUI(void *info) override;
    bool processAuxInputBus(audioProcessData *data) override;
    // Called on: audio thread. true: processing resumes after bypassed blocks; the rate
    // conversion starts afresh.
    bool activate(bool active) override;
    // Called on: main thread (activation) or audio thread (runaway signal). Clears every filter
    // state but the reverb's.
    virtual bool resetplugin();

    // Processing chain (VellicorChain.cpp).

    // Host block lengths the chain processes (what the binding hands over at once); longer
    // blocks pass through unprocessed.
    static constexpr int kMaxBlock = kMaxBlockFrames;
    // The reverb runs on sub-blocks of this many chain-rate samples, whatever the host block
    // length: 128 samples at its own rate in the half-rate mode, 64 in the quarter-rate mode.
    static constexpr int kReverbBlock = 256;
    // The convolution collects this many sub-blocks into one transform, which delays its output
    // by twice as many sub-blocks less one.
    static constexpr int kReverbPartitions = 8;
    // The longest the amplifier rings after its input stops, in milliseconds: the stored reverb
    // response played at the slowest chain rate (44.1 kHz), after the reverb's delay (one
    // sub-block collected, then 2 * kReverbPartitions - 1 in the convolution), plus the time the
    // reverb's resamplers and the cabinet take to fall below -80 dBFS after it. The host is told
    // this tail for every setting.
    static const float kTailMs;

private:
    using Knobs = std::array<float, 3>; // bass, medium, high

    // Design step for a host rate: every filter, tube curve and resampler for the chain rate,
    // following the controls' values (tone stacks from their knobs, the loaded cabinet, the
    // flavor stages from the flavor control).
    void design(int hostRate, int cabinet);
    void tuneFlavor();
    static void followKnobs(Stack &stack, Knobs &designed, const Knobs &knobs);
    void clearStreams();
    void clearReverb();
    void buildReverb();
    bool reverbOutOfDate() const;
    void addReverb(float *x, int n);
    void runReverbBlock();
    bool runChain(float *x, int n, int chainRate);
    int conversionDelay() const;

    // Work buffers: the host input waiting for the decimator (at most M - 1 samples left from
    // the last block, then this block), the frame the chain works on in place, the presence copy,
    // and the interpolated output behind the samples queued from the last block.
    float m_inStage[kMaxBlock + 4] = {};
    float m_frame[kMaxBlock] = {};
    float m_presenceBuf[kMaxBlock] = {};
    float m_outStage[kMaxBlock + 8] = {};
    // Reverb: chain-rate input collected for the next sub-block, the return of the last one,
    // and the sub-block at the reverb's own rate.
    float m_revIn[kReverbBlock] = {};
    float m_revOut[kReverbBlock] = {};
    float m_revBlock[kReverbBlock / 2] = {};

    hp m_cab;
    Stack m_stackClean;
    Stack m_stackDrive;
    tube m_tubeEcc;
    tube m_tubeEl;
    RCfilt m_flavor[4]; // low-pass, low-pass, high-pass, high-pass
    Sos m_prefilter;
    RCfilt m_inHighpass[2];
    RCfilt m_outLowpass[2];
    RCfilt m_presence[4]; // low-pass, high-pass, low-pass, high-pass
    Resample m_revDown2, m_revUp2;
    Resample m_revDown4, m_revUp4;
    FFTFilt m_reverb;
    Resample m_inDown2, m_outUp2;
    Resample m_inDown4, m_outUp4;

    int m_designRate = 0;       // chain rate the filters are designed for
    int m_cabinet = 0;          // cabinet loaded in m_cab (0..4)
    // The control values the filters are designed for.
    float m_flavorTuning = 0.f;
    Knobs m_cleanKnobs{};
    Knobs m_driveKnobs{};
    // Streaming at 88.2 kHz and above: host samples waiting to fill a group of M, and
    // interpolated samples computed ahead of the host (M - 1 - pending, at most 3).
    int m_streamFactor = 0;
    int m_inPending = 0;
    int m_outQueued = 0;
    // Reverb state: samples collected in m_revIn, the built configuration, a rebuild request.
    int m_revFill = 0;
    int m_revFactor = 0; // 2 or 4 once built
    int m_revType = -1;
    std::atomic<bool> m_revRebuild{false};

public:
    // The members the controls drive, in control-list order (defaults written by initUI).
    float m_preGainClean = 0.f;
    float m_preGainDirty = 0.f;
    float m_FlavorDrive = 0.f;
    float m_fCleanBass = 0.f;
    float m_fCleanMedium = 0.f;
    float m_fCleanHigh = 0.f;
    float m_DriveBass = 0.f;
    float m_DriveMedium = 0.f;
    float m_DriveHigh = 0.f;
    float m_cleanVolume = 0.f;
    int m_canal = 0;
    int m_fhp = 0;
    float m_drivevolume = 0.f;
    int m_reverbtype = 0;
    float m_freverb_gain = 0.f;
    int m_HQverb = 0;
    float m_fpresence = 0.f;
    unsigned m_uMyHp = 0; // loudspeaker: 0 none, 1..5 cabinets

private:
    void addControls();
    void setFrameworkOptions();
    void setUpJoystick();
    void setUpPresets();
};
