/*
 * Turns argv into the options and operands a tool asks for. parse() walks the arguments once and
 * sorts each one: a help request stops at once with status 0, a name matched against the known
 * list becomes an option (taking the next argument as its value when it needs one), and anything
 * else that starts with '-' stops with refuse(), which prints to standard error and gives status
 * 2. The results stay in the object for options(), has() and operands() until the next parse().
 */
#include "cmdline.h"

#include <cstdio>

namespace vlk {
namespace cmdline {

namespace {

constexpr int kRefused = 2; // the status our tools have always given a command line they refuse

} // namespace

CommandLine::CommandLine(std::string tool, std::string usage, std::vector<Option> known,
                         bool dashIsStdio)
    : tool_(std::move(tool)), usage_(std::move(usage)), known_(std::move(known)),
      dashIsStdio_(dashIsStdio) {}

bool CommandLine::parse(int argc, char **argv) {
    // Both lists are emptied first, so a second parse() replaces the results of the first one
    // rather than adding to them.
    options_.clear();
    operands_.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help is checked for each argument before anything else, but an earlier unknown option
        // has already stopped the loop, so "--bad --help" is refused and not answered with the
        // usage.
        if (a == "-h" || a == "--help") {
            std::fputs(usage_.c_str(), stdout);
            status_ = 0;
            return false;
        }
        // An empty argument and any argument not starting with '-' is an operand. A lone "-" is an
        // operand only when dashIsStdio_ is set; otherwise it goes on to the option lookup below.
        if (a.empty() || a[0] != '-' || (a == "-" && dashIsStdio_)) {
            operands_.push_back(a);
            continue;
        }
        const Option *option = nullptr;
        // Names must match exactly, so "--check=1" does not match "--check". If the known list
        // names an option twice, the last entry is the one used.
        for (const Option &o : known_)
            if (a == o.name)
                option = &o;
        if (!option) {
            status_ = refuse("unknown option '" + a + "'");
            return false;
        }
        if (!option->takesValue) {
            options_.emplace_back(a, std::string());
        } else if (i + 1 < argc) {
            options_.emplace_back(a, argv[++i]);
        } else {
            status_ = refuse(a + " needs a value");
            return false;
        }
    }
    status_ = 0;
    return true;
}

bool CommandLine::has(const char *name) const {
    for (const auto &o : options_)
        if (o.first == name)
            return true;
    return false;
}

int CommandLine::refuse(const std::string &message) const {
    if (!message.empty())
        std::fprintf(stderr, "%s: %s\n", tool_.c_str(), message.c_str());
    std::fputs(usage_.c_str(), stderr);
    return kRefused;
}

} // namespace cmdline
} // namespace vlk
