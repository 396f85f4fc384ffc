/*
 * Asks the user for a file by running an external dialog program, zenity if one is found in an
 * absolute PATH folder and kdialog otherwise. The program is started without a shell, and the
 * chosen path is read from its standard output. runModal clears the previous result and error,
 * then builds arguments from the style, title, initial folder and extensions. It runs the program
 * through runProgram and accepts exactly one absolute path as the answer. chooseFileToOpen wraps
 * one open-file choice and prints any failure to stderr.
 */
#include "vstgui/lib/cfileselector.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Passed to posix_spawn, so the dialog program inherits the host's environment.
extern char** environ;

namespace VSTGUI {

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style)
{
    return new CNewFileSelector(parent, style);
}

UTF8StringPtr CNewFileSelector::getSelectedFile(uint32_t index) const
{
    // An index out of range gives null; runModal only ever fills index 0.
    return index < result.size() ? result[index].c_str() : nullptr;
}

void CNewFileSelector::addFileExtension(const CFileExtension& extension)
{
    // Only plain extensions: the dialog programs read the filter text themselves.
    if (extension.extension.empty() ||
        extension.extension.find_first_of(" |*/\\") != std::string::npos)
        return;
    // For example "txt" is kept, while "*.txt" and "a b" are dropped without notice.
    extensions.push_back(extension);
}

namespace {

// The dialog program of that name in one of the PATH's absolute folders; empty when none.
std::string findProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // The `<=` lets the last entry be visited too: "/usr/bin:" yields "/usr/bin" and then an empty
    // entry, which is skipped.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // Relative entries would make the program depend on the host's working folder.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs the program with fixed arguments (no shell) and reads at most kMaxAnswer bytes of its
// answer; its exit status, or -1 when it did not run, ended by a signal or answered too much.
int runProgram(const std::vector<std::string>& args, std::string& answer)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output goes to the pipe's write end, and both original ends are
    // closed so only that copy stays open.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read sees end of file once the child exits instead of
    // waiting forever.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    bool tooLong = false;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Past the limit the data is still read and dropped, so the child is not blocked on a full
        // pipe and can exit.
        if (answer.size() + static_cast<size_t>(n) > CNewFileSelector::kMaxAnswer)
            tooLong = true;
        else
            answer.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Retries on EINTR until the child has been reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A status only counts when the child exited normally; death by a signal gives -1.
    return !tooLong && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool CNewFileSelector::runModal()
{
    result.clear();
    lastError.clear();
    std::vector<std::string> args;
    std::string program = findProgram("zenity");
    if (!program.empty()) {
        args = {program, "--file-selection"};
        if (style == kSelectSaveFile)
            args.push_back("--save");
        else if (style == kSelectDirectory)
            args.push_back("--directory");
        if (!title.empty())
            args.push_back("--title=" + title);
        if (!initialDir.empty())
            args.push_back("--filename=" + initialDir + "/");
        if (!extensions.empty()) {
            // With the description "Text" and the extensions txt and md, the filter reads "Text |
            // *.txt *.md"; only the first extension's description is used.
            std::string filter = extensions.front().description + " |";
            for (const CFileExtension& e : extensions)
                filter += " *." + e.extension;
            args.push_back("--file-filter=" + filter);
        }
    } else if (!(program = findProgram("kdialog")).empty()) {
        args = {program,
                style == kSelectSaveFile ? "--getsavefilename"
                                         : (style == kSelectDirectory ? "--getexistingdirectory"
                                                                      : "--getopenfilename"),
                // A folder named like an option would be read as one.
                initialDir.empty() || initialDir[0] == '-' ? "." : initialDir};
        if (!extensions.empty() && style != kSelectDirectory) {
            std::string filter;
            for (const CFileExtension& e : extensions)
                filter += (filter.empty() ? "*." : " *.") + e.extension;
            args.push_back(filter + "|" + extensions.front().description);
        }
        if (!title.empty()) {
            args.push_back("--title");
            args.push_back(title);
        }
    } else {
        lastError = "no file dialog program found: install zenity or kdialog";
        return false;
    }
    std::string answer;
    const int status = runProgram(args, answer);
    // Both programs answer a cancelled dialog with status 1; that is no failure.
    if (status != 0) {
        if (status != 1)
            lastError = "the file dialog program " + program + " failed";
        return false;
    }
    // Strips the program's trailing line ending before the path is checked.
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    // Rejects relative answers, answers of more than one line and any embedded NUL byte.
    if (answer.empty() || answer[0] != '/' || answer.find('\n') != std::string::npos ||
        answer.find('\0') != std::string::npos) {
        lastError = "the file dialog program gave no usable path";
        return false;
    }
    result.push_back(answer);
    return true;
}

bool chooseFileToOpen(std::string& path, UTF8StringPtr title,
                      const std::vector<CFileExtension>& extensions)
{
    // owned() holds the selector for the length of this call.
    auto selector = owned(CNewFileSelector::create(nullptr, CNewFileSelector::kSelectFile));
    selector->setTitle(title);
    for (const CFileExtension& e : extensions)
        selector->addFileExtension(e);
    if (!selector->runModal()) {
        if (!selector->getLastError().empty())
            std::fprintf(stderr, "file selector: %s\n", selector->getLastError().c_str());
        return false;
    }
    // runModal succeeded, so index 0 is filled.
    path = selector->getSelectedFile(0);
    return true;
}

} // namespace VSTGUI
