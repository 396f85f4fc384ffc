// The amplifier's compiled-in data: the two reverb impulse responses and the input pre-filter.
// All tables are read-only.
#pragma once

// Length of each stored impulse response, in samples at the chain rate (44.1 or 48 kHz).
constexpr int kIrLength = 150000;

// Reverb impulse responses, 16-bit values over 32768 (data_ir.cpp, made by tools/irgen):
// `sr2_full` for reverb type 0, `sr3_full` for reverb type 1.
extern const float sr2_full[kIrLength];
extern const float sr3_full[kIrLength];

// Input pre-filter: five second-order sections (b0 b1 b2 a0 a1 a2 each), then five section gains
// and the final gain. A fixed voicing curve: +0.23 dB at DC, peaks of +5.9 dB near 1.7 kHz and
// +7.4 dB near 3.8 kHz, a shelf near -4.8 dB above 9 kHz (at 44.1 kHz).
constexpr int kPrefilterSections = 5;
extern const float prefilrsos[6 * kPrefilterSections];
extern const float prefilrg[kPrefilterSections + 1];
