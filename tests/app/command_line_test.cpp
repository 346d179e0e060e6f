/*
 * Tests AnswerCommandLine. No arguments give no answer, so the program runs; --help and --version
 * alone answer with status 0. Anything else, including Qt's own options, gets status 2, with the
 * argument named and the usage line on standard error.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kUsage = "Usage: kolvane [--help | --version]\n";

// One argument list, with the status and the two streams expected of it.
struct TCase {
    const char* Name;
    std::vector<const char*> Args;
    int Status;
    std::string Out;     // standard output begins with this
    std::string Err;     // standard error is exactly this
};

TEST(CommandLine, NoArgumentsRunsTheProgram)
{
    // An empty list leaves nothing to print, so the window starts.
    EXPECT_FALSE(AnswerCommandLine({}).has_value());
}

TEST(CommandLine, OnlyHelpAndVersionAreTaken)
{
    const std::string version = "Kolvane " KOLVANE_VERSION "\n";
    const std::vector<TCase> cases = {
        {"version", {"--version"}, 0, version, ""},
        {"help", {"--help"}, 0, kUsage, ""},
        {"the first option decides", {"--help", "--version"}, 0, kUsage, ""},
        {"the first option decides, version", {"--version", "--help"}, 0, version, ""},
        {"Qt's own option", {"-platform", "offscreen"}, 2, "", "kolvane: unknown argument: -platform\n" + kUsage},
        {"Qt's display option", {"-display", ":0"}, 2, "", "kolvane: unknown argument: -display\n" + kUsage},
        {"a file name", {"/dev/ttyUSB0"}, 2, "", "kolvane: unknown argument: /dev/ttyUSB0\n" + kUsage},
        {"after a good option", {"--version", "x"}, 2, "", "kolvane: unknown argument: x\n" + kUsage},
        {"short form", {"-h"}, 2, "", "kolvane: unknown argument: -h\n" + kUsage},
        {"other case", {"--HELP"}, 2, "", "kolvane: unknown argument: --HELP\n" + kUsage},
        {"with a value", {"--help=all"}, 2, "", "kolvane: unknown argument: --help=all\n" + kUsage},
        {"empty", {""}, 2, "", "kolvane: unknown argument: \n" + kUsage},
        {"end of options", {"--"}, 2, "", "kolvane: unknown argument: --\n" + kUsage},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TCommandLineAnswer> answer = AnswerCommandLine(c.Args);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->Status, c.Status);
        // Out is checked only as a prefix because the help text goes on past the usage line.
        // Comparing emptiness too catches output where none is expected, which an empty prefix
        // alone would accept.
        EXPECT_EQ(answer->Out.substr(0, c.Out.size()), c.Out);
        EXPECT_EQ(answer->Out.empty(), c.Out.empty());
        EXPECT_EQ(answer->Err, c.Err);
    }
}

TEST(CommandLine, HelpNamesTheVersionAndBothOptions)
{
    // The help text must hold the version and each option at the start of an indented line.
    const std::string help = AnswerCommandLine(std::vector<const char*>{"--help"})->Out;
    EXPECT_NE(help.find("Kolvane " KOLVANE_VERSION), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --help "), std::string::npos) << help;
    EXPECT_NE(help.find("\n  --version "), std::string::npos) << help;
}

} // namespace
