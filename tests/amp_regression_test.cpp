// Regression render: a fixed plucked-string phrase through the amplifier at a few fixed settings,
// reduced to RMS levels in 50 ms windows and compared with the committed file
// tests/data/amp_regression.txt within 0.1 dB. Any change of the sound shows up here; when the
// change is meant, write the file anew from the build and let the diff be reviewed:
//   VLK_REGENERATE_LEVELS=1 build/tests/amp_tests --gtest_filter='AmpRegression.*'
// The test then reports itself skipped. Release and sanitizer builds give the same levels: the
// build never contracts or reassociates floating point.
#include "amp_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kToleranceDb = 0.1;
constexpr double kFloorDb = -120.0; // silence is written as this level
constexpr int kWindowsPerSecond = 20;
const char *const kLevelsFile = VLK_TEST_DATA_DIR "/amp_regression.txt";

using amptest::Setting;

struct RenderCase {
    const char *name;
    int rate;
    std::vector<Setting> settings; // after the factory preset
};

const RenderCase kCases[] = {
    {"factory-44k", 44100, {}},
    {"drive-gain40-cab3-44k",
     44100,
     {{"channel switch", 1}, {"Gain Drive", 40}, {"Loudspeaker", 3}}},
    {"clean-dry-96k", 96000, {{"channel switch", 0}, {"reverb", 0}}},
    {"drive-reverb-48k",
     48000,
     {{"channel switch", 1}, {"Flavor Drive", 1.4f}, {"reverb", 0.02f}, {"HQverb", 1}}},
};

// Sets up the amplifier as a host does (design step, rate, activation), loads the factory preset
// through the control list, applies the case's settings and renders the phrase in blocks of 256.
std::vector<float> render(const RenderCase &c) {
    auto amp = amptest::makeAmp(c.rate, c.settings);
    std::vector<float> in = amptest::phrase(c.rate), out(in.size());
    for (size_t pos = 0; pos < in.size(); pos += 256) {
        const int n = static_cast<int>(std::min<size_t>(256, in.size() - pos));
        float *inputs[1] = {in.data() + pos};
        float *outputs[1] = {out.data() + pos};
        amp->processVSTAudioBuffer(inputs, outputs, 1, n);
    }
    return out;
}

// RMS level of each whole 50 ms window, in dB, rounded as the file stores it.
std::vector<double> windowLevels(const std::vector<float> &x, int rate) {
    const size_t window = static_cast<size_t>(rate / kWindowsPerSecond);
    std::vector<double> levels;
    for (size_t from = 0; from + window <= x.size(); from += window) {
        double sum = 0.0;
        for (size_t i = from; i < from + window; ++i)
            sum += static_cast<double>(x[i]) * x[i];
        const double meanSquare = sum / static_cast<double>(window);
        const double db = meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) : kFloorDb;
        levels.push_back(std::round(std::max(db, kFloorDb) * 100.0) / 100.0);
    }
    return levels;
}

struct Row {
    std::string name;
    int windowMs;
    double db;
};

std::vector<Row> renderAll() {
    std::vector<Row> rows;
    for (const RenderCase &c : kCases) {
        const std::vector<double> levels = windowLevels(render(c), c.rate);
        for (size_t w = 0; w < levels.size(); ++w)
            rows.push_back({c.name, static_cast<int>(w) * 1000 / kWindowsPerSecond, levels[w]});
    }
    return rows;
}

bool writeLevels(const std::vector<Row> &rows) {
    std::FILE *f = std::fopen(kLevelsFile, "w");
    if (!f)
        return false;
    std::fprintf(f,
                 "# RMS levels in dB of the regression phrase through the amplifier, in 50 ms\n"
                 "# windows; checked within 0.1 dB by tests/amp_regression_test.cpp, which also\n"
                 "# says how to regenerate this file.\n"
                 "# case window-start-ms level-dB\n");
    for (const Row &r : rows)
        std::fprintf(f, "%s %d %.2f\n", r.name.c_str(), r.windowMs, r.db);
    return std::fclose(f) == 0;
}

std::vector<Row> readLevels() {
    std::vector<Row> rows;
    std::ifstream f(kLevelsFile);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Row r;
        if (fields >> r.name >> r.windowMs >> r.db)
            rows.push_back(r);
        else
            ADD_FAILURE() << "unreadable line in " << kLevelsFile << ": " << line;
    }
    return rows;
}

// Loudest window of a case.
double loudest(const std::vector<Row> &rows, const char *name) {
    double top = kFloorDb;
    for (const Row &r : rows)
        if (r.name == name)
            top = std::max(top, r.db);
    return top;
}

TEST(AmpRegression, WindowedLevelsMatchTheCommittedFile) {
    const std::vector<Row> now = renderAll();
    // The levels must describe sound, neither silence nor a wall at full scale, also when they
    // are about to be written.
    for (const RenderCase &c : kCases) {
        EXPECT_GT(loudest(now, c.name), -40.0) << c.name;
        EXPECT_LT(loudest(now, c.name), -3.0) << c.name;
    }
    if (HasFailure())
        return;

    const char *regenerate = std::getenv("VLK_REGENERATE_LEVELS");
    if (regenerate && *regenerate && std::string(regenerate) != "0") {
        ASSERT_TRUE(writeLevels(now)) << "cannot write " << kLevelsFile;
        GTEST_SKIP() << "wrote " << kLevelsFile << "; review the diff before committing it";
    }
    const std::vector<Row> stored = readLevels();
    ASSERT_EQ(stored.size(), now.size())
        << kLevelsFile << " is missing or holds other windows; regenerate it deliberately";
    int failures = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_EQ(stored[i].name, now[i].name) << "row " << i;
        ASSERT_EQ(stored[i].windowMs, now[i].windowMs) << now[i].name;
        if (std::fabs(stored[i].db - now[i].db) > kToleranceDb && ++failures <= 20)
            ADD_FAILURE() << now[i].name << " at " << now[i].windowMs << " ms: " << now[i].db
                          << " dB, stored " << stored[i].db << " dB";
    }
    EXPECT_EQ(failures, 0) << "windows beyond " << kToleranceDb << " dB";
}

} // namespace
