// Render comparison: outputs reduced to a hash of their float bits and compared with a committed
// list, so that a change of any output bit of any case shows up by name.
//
// A change that is meant (a mended fault, a new sound) writes the list anew from the build, in
// the same commit and saying so:
//   VLK_REGENERATE_RENDERS=1 build/tests/<layer>_tests --gtest_filter='*Render*'
// The test then reports itself skipped. Work that must not change the sound (speed work, folds)
// leaves the list as it is.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {

// 64-bit FNV-1a over the bit patterns of the samples (so 0 and -0, and every NaN, differ).
inline uint64_t hashOf(const float* x, size_t n)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

inline uint64_t hashOf(const std::vector<float>& x)
{
    return hashOf(x.data(), x.size());
}

// The hashes of one test's cases, in the order they were rendered.
class HashList
{
public:
    void add(const std::string& name, uint64_t hash)
    {
        for (const auto& entry : entries)
            if (entry.first == name)
                ADD_FAILURE() << "case named twice: " << name;
        entries.emplace_back(name, hash);
    }

    void add(const std::string& name, const std::vector<float>& x) { add(name, hashOf(x)); }

    // Compares with the committed file, or writes it when VLK_REGENERATE_RENDERS is set (and
    // then skips the calling test: call it last, as GTEST_SKIP returns from this function only).
    // Returns true when the file was written.
    bool writeOrCompare(const std::string& path, const std::string& what) const
    {
        const char* regenerate = std::getenv("VLK_REGENERATE_RENDERS");
        if (regenerate && *regenerate && std::string(regenerate) != "0") {
            EXPECT_TRUE(write(path, what)) << "cannot write " << path;
            return true;
        }
        compare(path);
        return false;
    }

private:
    bool write(const std::string& path, const std::string& what) const
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f)
            return false;
        std::fprintf(f,
                     "# %s\n"
                     "# One line per case: name, 64-bit FNV-1a of the output's float bits.\n"
                     "# tests/render_hashes.h says when and how to regenerate this file.\n",
                     what.c_str());
        for (const auto& entry : entries)
            std::fprintf(f, "%s %016llx\n", entry.first.c_str(),
                         static_cast<unsigned long long>(entry.second));
        return std::fclose(f) == 0;
    }

    void compare(const std::string& path) const
    {
        std::map<std::string, uint64_t> stored;
        std::ifstream f(path);
        ASSERT_TRUE(f.good()) << path << " is missing";
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string name, hex;
            if (!(fields >> name >> hex)) {
                ADD_FAILURE() << "unreadable line in " << path << ": " << line;
                continue;
            }
            stored[name] = std::stoull(hex, nullptr, 16);
        }
        int changed = 0, missing = 0;
        for (const auto& entry : entries) {
            const auto it = stored.find(entry.first);
            if (it == stored.end()) {
                ++missing;
                ADD_FAILURE() << entry.first << ": no committed hash";
            } else if (it->second != entry.second) {
                if (++changed <= 40)
                    ADD_FAILURE() << entry.first << ": output bits changed";
            }
        }
        EXPECT_EQ(changed, 0) << "cases whose output bits changed (of " << entries.size() << ")";
        EXPECT_EQ(missing, 0) << "cases without a committed hash";
        EXPECT_EQ(stored.size(), entries.size() - static_cast<size_t>(missing))
            << path << " holds cases that were not rendered";
    }

    std::vector<std::pair<std::string, uint64_t>> entries;
};

} // namespace rendertest
