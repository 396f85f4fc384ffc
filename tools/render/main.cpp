// vellicor-render: runs the amplifier over an audio file without a host.
//   vellicor-render [--set "Label=value"]... [--block N] INPUT OUTPUT
// Reads channel 0 of INPUT (any format libsndfile reads, e.g. WAV or FLAC) at its own sample
// rate, which must be one the amplifier supports; starts from the factory preset, applies each
// --set in order (list controls take an entry's text, e.g. --set Loudspeaker=Cab3), processes
// blocks of N samples (default 256, 1 to 8192) and writes channel 0 of the result to OUTPUT as a
// mono 24-bit file, WAV unless OUTPUT ends in ".flac".
#include "VellicorClean.h"
#include "cmdline.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxBlock = 8192;

struct Options {
    std::vector<std::pair<std::string, std::string>> sets; // label, value text
    int block = 256;
    std::string input, output;
};

std::string usage() {
    return "usage: vellicor-render [--set \"Label=value\"]... [--block N] INPUT OUTPUT\n"
           "  N from 1 to " +
           std::to_string(kMaxBlock) + " (default 256); list controls take an entry's text\n";
}

bool parseNumber(const std::string &text, double &value) {
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// False when the command line is not one to render with; the message and the usage are printed,
// and `status` is main's exit status.
bool parseArgs(int argc, char **argv, Options &o, int &status) {
    // A lone "-" is standard input or output to libsndfile.
    vlk::cmdline::CommandLine args("vellicor-render", usage(), {{"--set", true}, {"--block", true}},
                                   true);
    if (!args.parse(argc, argv)) {
        status = args.status();
        return false;
    }
    for (const auto &[a, v] : args.options()) {
        if (a == "--block") {
            double n = 0;
            if (!parseNumber(v, n) || n != std::floor(n) || n < 1 || n > kMaxBlock) {
                status = args.refuse("block length '" + v + "' is not a whole number from 1 to " +
                                     std::to_string(kMaxBlock));
                return false;
            }
            o.block = static_cast<int>(n);
        } else {
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                status = args.refuse("--set takes \"Label=value\", not '" + v + "'");
                return false;
            }
            o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        }
    }
    if (args.operands().size() != 2) {
        status = args.refuse("give one input and one output file");
        return false;
    }
    o.input = args.operands()[0];
    o.output = args.operands()[1];
    return true;
}

void listControls(const CPlugIn &amp) {
    std::fprintf(stderr, "controls:\n");
    for (int i = 0; i < amp.getControlCount(); ++i) {
        const CUICtrl *c = amp.getUICtrlByListIndex(i);
        if (c && c->valueType == kValueUnsigned)
            std::fprintf(stderr, "  \"%s\": one of %s\n", c->label, c->enumList);
        else if (c)
            std::fprintf(stderr, "  \"%s\": %g to %g\n", c->label, c->lowLimit, c->highLimit);
    }
}

// Index of entry `text` in the comma-separated list, or -1.
int listIndex(const char *list, const std::string &text) {
    int index = 0;
    for (const char *p = list;; ++index) {
        const char *comma = std::strchr(p, ',');
        const size_t len = comma ? (size_t)(comma - p) : std::strlen(p);
        if (len == text.size() && strncasecmp(p, text.c_str(), len) == 0)
            return index;
        if (!comma)
            return -1;
        p = comma + 1;
    }
}

// Sets one control by label; false (with a message) when the label or the value is not valid.
bool applySet(CVellicorClean &amp, const std::string &label, const std::string &text) {
    for (int i = 0; i < amp.getControlCount(); ++i) {
        CUICtrl *c = amp.getUICtrlByListIndex(i);
        if (!c || strcasecmp(c->label, label.c_str()) != 0)
            continue;
        double value = 0;
        if (c->valueType == kValueUnsigned) {
            const int entry = listIndex(c->enumList, text);
            if (entry < 0) {
                std::fprintf(stderr, "vellicor-render: \"%s\" takes one of %s, not '%s'\n",
                             c->label, c->enumList, text.c_str());
                return false;
            }
            value = entry;
        } else if (!parseNumber(text, value) || value < c->lowLimit || value > c->highLimit ||
                   (c->valueType == kValueInt && value != std::floor(value))) {
            std::fprintf(stderr, "vellicor-render: \"%s\" takes a %s from %g to %g, not '%s'\n",
                         c->label, c->valueType == kValueInt ? "whole number" : "number",
                         c->lowLimit, c->highLimit, text.c_str());
            return false;
        }
        amp.setParameterValue(static_cast<unsigned>(i), static_cast<float>(value));
        return true;
    }
    std::fprintf(stderr, "vellicor-render: no control is labelled \"%s\"\n", label.c_str());
    listControls(amp);
    return false;
}

bool supportedRate(int rate) {
    for (int r : {44100, 48000, 88200, 96000, 176400, 192000})
        if (rate == r)
            return true;
    return false;
}

bool endsWith(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

} // namespace

int main(int argc, char **argv) {
    Options opt;
    int status = 0;
    if (!parseArgs(argc, argv, opt, status))
        return status;

    SF_INFO inInfo{};
    SNDFILE *in = sf_open(opt.input.c_str(), SFM_READ, &inInfo);
    if (!in) {
        std::fprintf(stderr, "vellicor-render: cannot read %s: %s\n", opt.input.c_str(),
                     sf_strerror(nullptr));
        return 1;
    }
    if (!supportedRate(inInfo.samplerate)) {
        std::fprintf(stderr,
                     "vellicor-render: %s is at %d Hz; the amplifier runs at 44100, "
                     "48000, 88200, 96000, 176400 or 192000 Hz\n",
                     opt.input.c_str(), inInfo.samplerate);
        sf_close(in);
        return 1;
    }

    // The object is large (fixed work buffers): keep it off the stack.
    auto amp = std::make_unique<CVellicorClean>();
    amp->initialize();
    amp->m_sampleRate = inInfo.samplerate;
    amp->prepareForPlay();
    for (const auto &s : opt.sets) {
        if (!applySet(*amp, s.first, s.second)) {
            sf_close(in);
            return 2;
        }
    }

    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = 1;
    outInfo.format =
        (endsWith(opt.output, ".flac") ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_24;
    SNDFILE *out = sf_open(opt.output.c_str(), SFM_WRITE, &outInfo);
    if (!out) {
        std::fprintf(stderr, "vellicor-render: cannot write %s: %s\n", opt.output.c_str(),
                     sf_strerror(nullptr));
        sf_close(in);
        return 1;
    }
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const int channels = inInfo.channels;
    std::vector<float> interleaved((size_t)opt.block * channels);
    std::vector<float> mono(opt.block), left(opt.block), right(opt.block);
    bool ok = true;
    for (;;) {
        const sf_count_t got = sf_readf_float(in, interleaved.data(), opt.block);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
            mono[i] = interleaved[(size_t)i * channels];
        float *inputs[2] = {mono.data(), mono.data()};
        float *outputs[2] = {left.data(), right.data()};
        amp->processVSTAudioBuffer(inputs, outputs, 2, static_cast<int>(got));
        if (sf_writef_float(out, left.data(), got) != got) {
            ok = false;
            break;
        }
    }
    if (sf_error(in) != SF_ERR_NO_ERROR) {
        std::fprintf(stderr, "vellicor-render: read error on %s: %s\n", opt.input.c_str(),
                     sf_strerror(in));
        ok = false;
    }
    sf_close(in);
    if (sf_close(out) != 0 || !ok) {
        std::fprintf(stderr, "vellicor-render: could not write all of %s\n", opt.output.c_str());
        return 1;
    }
    return 0;
}
