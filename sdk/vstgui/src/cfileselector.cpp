#include "vstgui/lib/cfileselector.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace VSTGUI {

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style)
{
    return new CNewFileSelector(parent, style);
}

UTF8StringPtr CNewFileSelector::getSelectedFile(uint32_t index) const
{
    return index < result.size() ? result[index].c_str() : nullptr;
}

namespace {

// Runs a dialog tool with fixed arguments (no shell) and reads at most kMaxAnswer bytes of its
// answer; true when it exited with 0.
bool runTool(const std::vector<std::string>& args, std::string& answer)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (answer.size() < CNewFileSelector::kMaxAnswer)
            answer.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (answer.size() > CNewFileSelector::kMaxAnswer)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool CNewFileSelector::runModal()
{
    result.clear();
    std::vector<std::string> args;
    if (access("/usr/bin/zenity", X_OK) == 0) {
        args = {"/usr/bin/zenity", "--file-selection"};
        if (style == kSelectSaveFile)
            args.push_back("--save");
        else if (style == kSelectDirectory)
            args.push_back("--directory");
        if (!title.empty())
            args.push_back("--title=" + title);
        if (!initialDir.empty())
            args.push_back("--filename=" + initialDir + "/");
    } else if (access("/usr/bin/kdialog", X_OK) == 0) {
        args = {"/usr/bin/kdialog",
                style == kSelectSaveFile ? "--getsavefilename"
                                         : (style == kSelectDirectory ? "--getexistingdirectory"
                                                                      : "--getopenfilename"),
                initialDir.empty() ? "." : initialDir};
        if (!title.empty()) {
            args.push_back("--title");
            args.push_back(title);
        }
    } else {
        return false;
    }
    std::string answer;
    if (!runTool(args, answer))
        return false;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    if (answer.empty() || answer[0] != '/' || answer.find('\n') != std::string::npos)
        return false;
    result.push_back(answer);
    return true;
}

} // namespace VSTGUI
