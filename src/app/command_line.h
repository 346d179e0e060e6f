#pragma once
// The command line. Everything is chosen in the window; the program takes
// only --help and --version, answered without a display, and refuses any
// other argument (Qt's own -platform, -display and the like included), so
// the application object never sees one.

#include <optional>
#include <span>
#include <string>

struct TCommandLineAnswer {
    int Status = 0;
    std::string Out; // for standard output
    std::string Err; // for standard error
};

// Args are the arguments after the program's name. Nothing when the
// program is to run; otherwise what to print and the status to end with:
// 0 for help or version (the first argument decides), 2 with the usage
// for anything else.
std::optional<TCommandLineAnswer> AnswerCommandLine(std::span<const char* const> Args);
