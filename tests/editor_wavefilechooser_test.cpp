// The WAV reader's chooser hook, installed by the editor: initWithUserWAVFile asks through the
// file selector (a stand-in dialog program on the PATH here) and reads the chosen file.
#include "WaveFileChooser.h"
#include "editor_support.h"

#include "wavedata.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace vlk::test;

namespace {

// A stand-in zenity that answers `answer` with exit status `status` (1: cancelled), in a folder
// of its own that becomes the PATH.
class DialogStandIn {
public:
    DialogStandIn(const std::string& answer, int status)
    {
        char pattern[] = "/tmp/vlk-wavechooser-XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        if (const char* p = std::getenv("PATH"))
            savedPath = p;
        std::ofstream out(folder + "/zenity");
        out << "#!/bin/sh\nprintf '%s\\n' '" << answer << "'\nexit " << status << "\n";
        out.close();
        chmod((folder + "/zenity").c_str(), 0755);
        setenv("PATH", folder.c_str(), 1);
    }
    ~DialogStandIn()
    {
        setenv("PATH", savedPath.c_str(), 1);
        unlink((folder + "/zenity").c_str());
        unlink((folder + "/take.wav").c_str());
        rmdir(folder.c_str());
    }
    std::string folder, savedPath;
};

// A 16-bit mono WAV file of four samples.
void writeWave(const std::string& path)
{
    const int16_t samples[] = {0, 16384, -16384, 32767};
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    u32(o, 36 + sizeof(samples));
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, 44100);
    u32(o, 88200);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, sizeof(samples));
    o.write(reinterpret_cast<const char*>(samples), sizeof(samples));
}

class EditorWaveChooser : public EditorFixture {
protected:
    void TearDown() override
    {
        CWaveData::setFileChooser(nullptr);
        EditorFixture::TearDown();
    }
};

} // namespace

TEST_F(EditorWaveChooser, MakingTheEditorLetsTheWaveReaderAskForAFile)
{
    DialogStandIn dialog("", 1);
    const std::string wave = dialog.folder + "/take.wav";
    writeWave(wave);
    {
        DialogStandIn answering(wave, 0);
        CWaveData::setFileChooser(nullptr);
        CWaveData data;
        EXPECT_FALSE(data.initWithUserWAVFile()); // no chooser yet
        IPlugView* view = proc->createView("editor");
        ASSERT_NE(view, nullptr);
        view->release();
        ASSERT_TRUE(data.initWithUserWAVFile());
        EXPECT_TRUE(data.waveReady);
        ASSERT_EQ(data.sampleCount, 4u);
        EXPECT_FLOAT_EQ(data.samples[1], 0.5f);
    }
    // A cancelled dialog leaves the reader without a sound.
    CWaveData data;
    EXPECT_FALSE(data.initWithUserWAVFile());
    EXPECT_FALSE(data.waveReady);
}
