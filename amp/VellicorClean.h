// The amplifier product: a two-channel guitar amplifier on a mono signal, written against the
// plug-in framework. Its 18 controls are one data table (VellicorClean.cpp); initUI turns the
// table into control descriptors bound to the members below.
#pragma once

#include "plugin.h"

class CVellicorClean : public CPlugIn {
public:
    CVellicorClean();
    ~CVellicorClean() override;

    // Called on: main thread (activation). Clears the processing state, then starts the smoothers.
    bool prepareForPlay() override;
    // Called on: audio thread; per-frame path (unused: the product processes blocks).
    bool processAudioFrame(float* in, float* out, unsigned inputChannels,
                           unsigned outputChannels) override;
    // Called on: the thread that wrote the control.
    bool userInterfaceChange(int controlId) override;
    // Called on: main thread, once after construction: the design step.
    bool initialize() override;
    bool joystickControlChange(float A, float B, float C, float D, float ACMix,
                               float BDMix) override;
    bool processSorbelAudioBuffer(float* in, float* out, unsigned inputChannels,
                                  unsigned outputChannels, unsigned frames) override;
    // Called on: audio thread, once per block.
    bool processVSTAudioBuffer(float** inputs, float** outputs, unsigned channels,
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
    void* showGUI(void* info) override;
    bool processAuxInputBus(audioProcessData* data) override;
    // Clears every filter state but the reverb's.
    virtual bool resetplugin();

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
