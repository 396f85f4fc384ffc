// The file selector through a desktop dialog program found on the PATH at run time; stand-in
// programs (shell scripts) play zenity and kdialog, so no dialog program is needed here.
#include "vstgui/lib/cfileselector.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace VSTGUI;

namespace {

class GuiFileSelector : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the trailing XXXXXX in place, so after the call the array holds the
        // name of the folder it created.
        char pattern[] = "/tmp/vlk-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // When PATH is unset, savedPath stays empty, and TearDown then sets PATH to an empty
        // string.
        if (const char* p = std::getenv("PATH"))
            savedPath = p;
        setenv("PATH", folder.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.c_str(), 1);
        // Only these three names are ever created in the folder, so removing them leaves it empty
        // for rmdir; unlinking a name that no test wrote simply fails unnoticed.
        for (const char* name : {"zenity", "kdialog", "args"})
            unlink((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }
    // A stand-in dialog program: writes its arguments, one a line, then prints and exits.
    void program(const std::string& name, const std::string& answer, int status)
    {
        const std::string path = folder + "/" + name;
        std::ofstream out(path);
        // The answer is printed with printf '%s', so no newline is added, and it sits inside
        // single quotes, so it must not contain one.
        out << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << folder << "/args'\n"
            << "printf '%s' '" << answer << "'\nexit " << status << "\n";
        out.close();
        // Mode 0755 makes the script executable, which a PATH lookup needs before it will run the
        // script.
        chmod(path.c_str(), 0755);
    }
    std::string arguments() const
    {
        std::ifstream in(folder + "/args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The title and the single WAV filter set here are what the argument checks below expect to
    // see.
    SharedPointer<CNewFileSelector> selector(CNewFileSelector::Style style = CNewFileSelector::kSelectFile)
    {
        auto s = owned(CNewFileSelector::create(nullptr, style));
        s->setTitle("Open a sample");
        s->addFileExtension({"WAV files", "wav"});
        return s;
    }

    std::string folder;
    std::string savedPath;
};

} // namespace

TEST_F(GuiFileSelector, WithoutADialogProgramItFailsAndSaysWhy)
{
    auto s = selector();
    EXPECT_FALSE(s->runModal());
    EXPECT_EQ(s->getNumSelectedFiles(), 0u);
    EXPECT_EQ(s->getSelectedFile(0), nullptr);
    EXPECT_NE(s->getLastError().find("zenity or kdialog"), std::string::npos);
    // A failed choice leaves the caller's string untouched.
    std::string path = "unchanged";
    EXPECT_FALSE(chooseFileToOpen(path));
    EXPECT_EQ(path, "unchanged");
}

TEST_F(GuiFileSelector, ZenityAnswersTheChosenPath)
{
    program("zenity", "/home/me/loop.wav\n", 0);
    // kdialog answering "/never" shows that zenity wins when both are present; zenity's trailing
    // newline is dropped from the chosen path.
    program("kdialog", "/never", 0);
    auto s = selector();
    ASSERT_TRUE(s->runModal());
    ASSERT_EQ(s->getNumSelectedFiles(), 1u);
    EXPECT_STREQ(s->getSelectedFile(0), "/home/me/loop.wav");
    EXPECT_EQ(arguments(),
              "--file-selection\n--title=Open a sample\n--file-filter=WAV files | *.wav\n");
    std::string path;
    EXPECT_TRUE(chooseFileToOpen(path, "t"));
    EXPECT_EQ(path, "/home/me/loop.wav");
}

TEST_F(GuiFileSelector, KdialogServesWhenZenityIsMissing)
{
    program("kdialog", "/music/a b.wav", 0);
    auto s = selector();
    // The option-like folder is replaced by "." in the recorded arguments.
    s->setInitialDirectory("-rf");
    ASSERT_TRUE(s->runModal());
    EXPECT_STREQ(s->getSelectedFile(0), "/music/a b.wav");
    // A folder that looks like an option is not passed on.
    EXPECT_EQ(arguments(), "--getopenfilename\n.\n*.wav|WAV files\n--title\nOpen a sample\n");
}

TEST_F(GuiFileSelector, CancelsAndUnusableAnswersSelectNothing)
{
    struct Case {
        const char* answer;
        int status;
        bool failure; // reported in getLastError, unlike a cancel
    };
    // Only status 1 with no output counts as a cancel; every other unusable result selects nothing
    // and also sets an error.
    const Case cases[] = {
        {"", 1, false},                   // cancelled
        {"", 5, true},                    // the program failed
        {"relative/path.wav\n", 0, true}, // not an absolute path
        {"/a.wav\n/b.wav\n", 0, true},    // two lines
        {"", 0, true},                    // nothing
    };
    for (const Case& c : cases) {
        program("zenity", c.answer, c.status);
        auto s = selector();
        EXPECT_FALSE(s->runModal()) << c.answer << " " << c.status;
        EXPECT_EQ(s->getNumSelectedFiles(), 0u);
        EXPECT_EQ(!s->getLastError().empty(), c.failure) << c.answer << " " << c.status;
    }
}

TEST_F(GuiFileSelector, OnlyAbsolutePathFoldersAreSearched)
{
    program("zenity", "/x.wav", 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    setenv("PATH", ".", 1);
    auto s = selector();
    EXPECT_FALSE(s->runModal());
    EXPECT_FALSE(s->getLastError().empty());
    ASSERT_EQ(chdir(cwd), 0);
}
