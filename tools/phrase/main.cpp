// vellicor-phrase: writes a short guitar-like test phrase (mono, 44.1 kHz, 24-bit WAV) for
// listening to the amplifier without a host.
//   vellicor-phrase OUTPUT.wav
// Each note is a plucked string (Karplus-Strong: a noise burst circulating in a delay line of one
// period, with a two-point average as the loss filter), picked at a random but fixed position.
#include "cmdline.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;

const char *kUsage = "usage: vellicor-phrase OUTPUT.wav\n"
                     "  writes a short plucked-guitar test phrase: mono, 44.1 kHz, 24-bit WAV\n";

struct Note {
    double start;  // seconds
    double length; // seconds until the string is damped
    double midi;   // pitch
    double level;
};

// A bar of palm-muted low E, two power chords and a short lick, then a ringing chord.
const Note kPhrase[] = {
    {0.00, 0.18, 40, 0.8}, {0.25, 0.18, 40, 0.7}, {0.50, 0.18, 40, 0.8}, {0.75, 0.18, 40, 0.7},
    {1.00, 0.70, 40, 0.8}, {1.00, 0.70, 47, 0.6}, {1.00, 0.70, 52, 0.5}, {1.75, 0.70, 43, 0.8},
    {1.75, 0.70, 50, 0.6}, {1.75, 0.70, 55, 0.5}, {2.50, 0.25, 64, 0.7}, {2.75, 0.25, 67, 0.7},
    {3.00, 0.25, 69, 0.7}, {3.25, 0.50, 71, 0.8}, {3.75, 0.25, 69, 0.6}, {4.00, 0.45, 67, 0.7},
    {4.50, 2.20, 40, 0.7}, {4.52, 2.20, 47, 0.6}, {4.54, 2.20, 52, 0.6}, {4.56, 2.20, 56, 0.5},
    {4.58, 2.20, 59, 0.5}, {4.60, 2.20, 64, 0.5},
};

struct Random {
    uint32_t s = 0x2545F491u;
    double next() // in [-1, 1)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s / 2147483648.0 - 1.0;
    }
};

void pluck(std::vector<double> &out, const Note &note, Random &rnd) {
    const double hz = 440.0 * std::pow(2.0, (note.midi - 69.0) / 12.0);
    const int period = static_cast<int>(kRate / hz + 0.5);
    std::vector<double> line(period);
    for (double &v : line)
        v = rnd.next() * note.level;
    const int begin = static_cast<int>(note.start * kRate);
    const int ring = static_cast<int>(note.length * kRate);
    const int release = kRate / 20;
    for (int i = 0, p = 0; i < ring + release && begin + i < (int)out.size(); ++i) {
        const int q = (p + 1) % period;
        // Loss filter: the average of two neighbours; after the note's length, a faster decay
        // as the string is damped.
        const double loss = i < ring ? 0.996 : 0.96;
        const double y = loss * 0.5 * (line[p] + line[q]);
        out[begin + i] += line[p];
        line[p] = y;
        p = q;
    }
}

} // namespace

int main(int argc, char **argv) {
    // A lone "-" is standard output to libsndfile.
    vlk::cmdline::CommandLine args("vellicor-phrase", kUsage, {}, true);
    if (!args.parse(argc, argv))
        return args.status();
    if (args.operands().size() != 1)
        return args.refuse();
    const char *path = args.operands()[0].c_str();
    std::vector<double> mix(7 * kRate, 0.0);
    Random rnd;
    for (const Note &n : kPhrase)
        pluck(mix, n, rnd);

    double peak = 0.0;
    for (double v : mix)
        peak = std::fmax(peak, std::fabs(v));
    std::vector<float> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<float>(mix[i] * (0.5 / peak)); // peak at -6 dBFS

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE *f = sf_open(path, SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "vellicor-phrase: cannot write %s: %s\n", path,
                     sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_float(f, samples.data(), (sf_count_t)samples.size());
    const bool closed = sf_close(f) == 0;
    if (written != (sf_count_t)samples.size() || !closed) {
        std::fprintf(stderr, "vellicor-phrase: write error on %s\n", path);
        return 1;
    }
    return 0;
}
