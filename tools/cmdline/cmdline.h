// A tool's command line: options first recognised by name, the rest taken as operands (file and
// folder names). -h and --help print the tool's usage on standard output; an option the tool does
// not know is refused, with a message and the usage on standard error, before the tool reads or
// writes anything, so that a mistyped option never becomes the name of a file it writes.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vlk {
namespace cmdline {

struct Option {
    const char *name; // e.g. "--check"
    bool takesValue;  // the next argument is its value, whatever it looks like
};

class CommandLine {
public:
    // `usage` is what --help prints, beginning "usage: <tool> ...". `dashIsStdio`: a lone "-"
    // is an operand (the tools whose audio files go through libsndfile, which reads it as
    // standard input or output); otherwise it is refused like an unknown option.
    CommandLine(std::string tool, std::string usage, std::vector<Option> known,
                bool dashIsStdio = false);

    // Reads argv[1..] in order. False when the tool is to stop at once with status(): 0 after
    // the usage was asked for, 2 after a refused option or an option without its value.
    bool parse(int argc, char **argv);
    int status() const { return status_; }

    // The options given, in order, with their values ("" for an option without one).
    const std::vector<std::pair<std::string, std::string>> &options() const { return options_; }
    bool has(const char *name) const;
    const std::vector<std::string> &operands() const { return operands_; }

    // Ends a run the tool cannot make sense of: "<tool>: <message>" (when one is given) and the
    // usage on standard error. Returns the status for main, 2.
    int refuse(const std::string &message = {}) const;

private:
    std::string tool_, usage_;
    std::vector<Option> known_;
    bool dashIsStdio_;
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> operands_;
};

} // namespace cmdline
} // namespace vlk
