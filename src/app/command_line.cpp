/*
 * Answers the command line before Qt starts. Every argument is checked first, so one unknown
 * argument anywhere refuses the whole line with status 2 and the usage. Only then does the first
 * argument choose between the help text and the version line.
 */
#include "app/command_line.h"

#include <string_view>

namespace {

constexpr std::string_view kUsage = "Usage: kolvane [--help | --version]\n";

std::string VersionLine()
{
    return "Kolvane " KOLVANE_VERSION "\n";
}

std::string HelpText()
{
    return std::string(kUsage) +
           "Kolvane " KOLVANE_VERSION ", a graphical serial terminal: it talks to one device over a\n"
           "serial line in a window of its own. The port and every setting are chosen in\n"
           "the window; the manual page (man kolvane) tells more.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n";
}

} // namespace

std::optional<TCommandLineAnswer> AnswerCommandLine(std::span<const char* const> Args)
{
    if (Args.empty())
        return std::nullopt;
    for (const char* arg : Args) {
        const std::string_view a(arg);
        // This runs over all the arguments before any is answered, so "--version --bogus" ends
        // with status 2, not with the version.
        if (a != "--help" && a != "--version")
            return TCommandLineAnswer{2, "", "kolvane: unknown argument: " + std::string(a) + "\n" + std::string(kUsage)};
    }
    if (std::string_view(Args.front()) == "--help")
        return TCommandLineAnswer{0, HelpText(), ""};
    return TCommandLineAnswer{0, VersionLine(), ""};
}
