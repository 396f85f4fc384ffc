// The vst3host tool itself: exit status and messages for what a user gets wrong, and state files
// that carry settings from one run to the next; and how every command-line tool of ours answers
// a request for its usage and an option it does not know.
#include "integration_support.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string kHost = std::string(VLK_BINARY_DIR) + "/tools/vst3host/vst3host";
const std::string kBundle = VLK_BUNDLE_DIR;

struct Result
{
    int status;
    std::string output; // stdout and stderr
};

Result runHost(const std::string& args)
{
    Result r{-1, {}};
    FILE* pipe = popen((kHost + " " + args + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(Vst3HostTool, FailuresExitNonZeroWithAMessage)
{
    struct Case
    {
        std::string args;
        std::string message;
    } cases[] = {
        {"", "no module given"},
        {"/no/such.vst3", "cannot load /no/such.vst3"},
        {kBundle + " --set Nonsense=0.5", "no such parameter: Nonsense"},
        {kBundle + " --set 0x9999=0.5", "no such parameter: 0x9999"},
        {kBundle + " --set 0=2", "--set 0=2: expected <param>=<value from 0 to 1>"},
        {kBundle + " --in /no/such.wav --out /tmp/vlk_never.wav", "cannot read /no/such.wav"},
        {kBundle + " --in /no/such.wav", "--in and --out go together"},
        {kBundle + " --load-state /no/such.state", "cannot open /no/such.state"},
        {kBundle + " --class Other", "the module offers no class \"Other\""},
        {kBundle + " --block 0", "--block needs a positive number"},
        {kBundle + " --block nan", "--block needs a positive number"},
        {kBundle + " --rate inf", "--rate needs a positive number"},
        {kBundle + " --block 1e30", "--block is too large"},
        {kBundle + " --rate 1e30", "--rate is too large"},
        {kBundle + " --set 0=nan", "--set 0=nan: expected <param>=<value from 0 to 1>"},
        {kBundle + " --frobnicate", "unknown option --frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = runHost(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("vst3host: " + c.message), std::string::npos) << r.output;
    }
}

TEST(Vst3HostTool, ListsAndCarriesStateBetweenRuns)
{
    Result list = runHost("--list " + kBundle);
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("class 0: \"Vellicor\" category \"Audio Module Class\""),
              std::string::npos);
    EXPECT_NE(list.output.find("id 17 (0x11): \"Loudspeaker\""), std::string::npos);
    EXPECT_NE(list.output.find("shows \"Cab1\""), std::string::npos);

    const std::string first = std::string(VLK_BINARY_DIR) + "/vlk_cli_first.state";
    const std::string second = std::string(VLK_BINARY_DIR) + "/vlk_cli_second.state";
    Result save = runHost(kBundle + " --set \"Gain Drive=0.5\" --set 17=1 --save-state " + first);
    ASSERT_EQ(save.status, 0) << save.output;
    Result again = runHost(kBundle + " --load-state " + first + " --save-state " + second);
    ASSERT_EQ(again.status, 0) << again.output;

    std::vector<uint8_t> a, b;
    std::string error;
    ASSERT_TRUE(vlk::host::readFile(first, a, error)) << error;
    ASSERT_TRUE(vlk::host::readFile(second, b, error)) << error;
    ASSERT_EQ(a.size(), vlk::test::kStateSize);
    EXPECT_EQ(a, b);
    EXPECT_NEAR(vlk::test::fieldAt<float>(a, vlk::test::controlOffset(1)), 7.745f, 1e-3);
    EXPECT_EQ(vlk::test::fieldAt<uint32_t>(a, vlk::test::controlOffset(17)), 5u);

    // A state file the effect refuses.
    std::ofstream(first, std::ios::binary | std::ios::trunc) << "short";
    Result refused = runHost(kBundle + " --load-state " + first);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("refused the state"), std::string::npos);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// A rate the effect refuses ends the run, through either entry, with a file at that rate or
// --rate, or with settings alone: a message naming the rates the effect takes, a non-zero exit
// and no output file.
TEST(Vst3HostTool, RefusedRatesStopWithTheRatesTheEffectTakes)
{
    const std::string in = std::string(VLK_BINARY_DIR) + "/vlk_cli_22050.wav";
    const std::string out = std::string(VLK_BINARY_DIR) + "/vlk_cli_refused.wav";
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> tone(2205);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(f);

    const std::string file = " --in " + in + " --out " + out;
    const std::string takes = "; it takes 44100, 48000, 88200, 96000, 176400 and 192000 Hz";
    struct Case
    {
        std::string args;
        std::string refused;
    } cases[] = {
        {kBundle + file, "its set-up at 22050 Hz"}, // the file's own rate
        {kBundle + file + " --rate 8000", "its set-up at 8000 Hz"},
        {kBundle + file + " --rate 384000", "its set-up at 384000 Hz"},
        {kBundle + " --set 0=0.5 --rate 32000", "its set-up at 32000 Hz"},
        {"--vst2 " + kBundle + file, "to resume at 22050 Hz"},
        {"--vst2 " + kBundle + " --set 0=0.5 --rate 32000", "to resume at 32000 Hz"},
    };
    struct stat st{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::remove(out.c_str());
        Result r = runHost(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find("vst3host: the effect refused " + c.refused + takes),
                  std::string::npos)
            << r.output;
        EXPECT_NE(stat(out.c_str(), &st), 0) << "an output file was written";
    }
    for (const std::string entry : {"", "--vst2 "}) {
        Result r = runHost(entry + kBundle + file + " --rate 48000");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(stat(out.c_str(), &st), 0);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

namespace {

struct ToolRun
{
    int status;
    std::string out, err;
    std::vector<std::string> written; // what the tool left in its working folder
};

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `command` (a tool under the build's tools/ folder, with arguments) in an empty folder of
// its own, so that a file the tool writes under any name shows.
ToolRun runInEmptyFolder(const std::string& command)
{
    namespace fs = std::filesystem;
    ToolRun r{-1, {}, {}, {}};
    char base[] = "/tmp/vlk_cli_XXXXXX";
    if (!mkdtemp(base))
        return r;
    const std::string folder = std::string(base) + "/work";
    fs::create_directory(folder);
    const int status =
        std::system(("cd " + folder + " && " + VLK_BINARY_DIR + "/tools/" + command + " >" + base +
                     "/out 2>" + base + "/err")
                        .c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readText(std::string(base) + "/out");
    r.err = readText(std::string(base) + "/err");
    for (const auto& entry : fs::directory_iterator(folder))
        r.written.push_back(entry.path().filename().string());
    fs::remove_all(base);
    return r;
}

} // namespace

// Every tool answers -h and --help with its usage on standard output and status 0, and refuses an
// option it does not know (a lone "-" too, where it does not stand for standard input or output)
// with a message and its usage on standard error and a non-zero status; neither is ever taken
// for the name of a file to write.
TEST(CommandLineTools, AnswerHelpAndRefuseUnknownOptions)
{
    struct Tool
    {
        std::string command; // under tools/
        std::string usage;
        bool dashIsStdio; // a lone "-" is standard output to it
    } tools[] = {
        {"phrase/vellicor-phrase", "usage: vellicor-phrase OUTPUT.wav", true},
        {"irgen/vellicor-irgen", "usage: vellicor-irgen OUTPUT.cpp", false},
        {"tubegen/tubegen", "usage: tubegen <output.cpp>", false},
        {"facegen/vellicor-facegen", "usage: vellicor-facegen <folder>", false},
        {"render/vellicor-render", "usage: vellicor-render [--set", true},
        {"controls/vellicor-controls", "usage: vellicor-controls", false},
        {"uirender/uirender", "usage: uirender <description file>", false},
        {"vst3host/vst3host", "usage: vst3host [options]", false},
        {"vst3host/vst3host --vst2", "usage: vst3host --vst2 [options]", false},
    };
    for (const Tool& tool : tools) {
        for (const std::string help : {"--help", "-h"}) {
            SCOPED_TRACE(tool.command + " " + help);
            const ToolRun r = runInEmptyFolder(tool.command + " " + help);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.rfind(tool.usage, 0), 0u) << r.out;
            EXPECT_EQ(r.written, std::vector<std::string>{});
        }
        std::vector<std::string> unknown = {"--frobnicate", "-x"};
        if (!tool.dashIsStdio)
            unknown.push_back("-");
        for (const std::string& option : unknown) {
            SCOPED_TRACE(tool.command + " " + option);
            const ToolRun r = runInEmptyFolder(tool.command + " " + option);
            EXPECT_NE(r.status, 0);
            // vst3host names the option bare, the others quoted.
            EXPECT_TRUE(r.err.find("unknown option " + option + "\n") != std::string::npos ||
                        r.err.find("unknown option '" + option + "'") != std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(tool.usage), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.written, std::vector<std::string>{});
        }
    }
}
