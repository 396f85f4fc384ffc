/*
 * Loads one cabinet's second-order-section coefficients and gains for the sample rate into the
 * arrays the base cascade was built on, then runs that cascade. init picks the table set by rate
 * and calls change. change copies one cabinet's rows and clears all filter history. Apply forwards
 * to the base cascade.
 */
#include "hp.h"

#include <algorithm>

namespace {

struct RateTables {
    const float* sos;
    const float* gain;
    const float* lpSos;
    const float* lpGain;
    const float* hpSos;
    const float* hpGain;
};

constexpr RateTables kTables44100 = {hpsos_44100,   hpgain_44100,  hpsoslp_44100,
                                     hpgainlp_44100, hpsoshp_44100, hpgainhp_44100};
constexpr RateTables kTables48000 = {hpsos_48000,   hpgain_48000,  hpsoslp_48000,
                                     hpgainlp_48000, hpsoshp_48000, hpgainhp_48000};

} // namespace

// The base is given this object's own arrays, so change refills them in place and the cascade
// needs no rebinding.
hp::hp() : Sos(kSections, sosCoeffs, gains) {}

void hp::init(int fs, int type_)
{
    // Exact comparison: 48000 and every other rate use the 48000 Hz set.
    const RateTables& t = fs == 44100 ? kTables44100 : kTables48000;
    sosTable = t.sos;
    gainTable = t.gain;
    lpSosTable = t.lpSos;
    lpGainTable = t.lpGain;
    hpSosTable = t.hpSos;
    hpGainTable = t.hpGain;
    change(type_);
}

void hp::change(int t)
{
    // A cabinet number outside the tables would read past them.
    type = std::clamp(t, 0, kCabinets - 1);
    // Each cabinet row holds six coefficients per section and kSections + 1 gains, and type
    // selects the row.
    std::copy_n(sosTable + 6 * kSections * type, 6 * kSections, sosCoeffs);
    std::copy_n(gainTable + (kSections + 1) * type, kSections + 1, gains);
    reset();
}

void hp::reset()
{
    SosResetmem();
    std::fill_n(lpState, 8, 0.0f);
    std::fill_n(hpState, 8, 0.0f);
}

void hp::Apply(Frame f)
{
    SosApply(f);
}

void hp::Apply(float* x, int n)
{
    SosApply(x, n);
}
