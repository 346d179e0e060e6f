// Golden cases for the whole receive road, run through kolvane-replay. A
// case file reads:
//   args: <the tool's options>
//   input: <the device bytes, with \r \n \t \e \xHH and \\ escapes>
//   <the expected standard output, diagnostics lines and report>
// To add a case, write the first two lines, run the tool on them and check
// its output by hand before pasting it below them.

#include "support/file_text.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Unescape(const std::string& Text)
{
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i) {
        // A backslash as the very last character has nothing to escape, so it is copied as it
        // stands.
        if (Text[i] != '\\' || i + 1 == Text.size()) {
            out += Text[i];
            continue;
        }
        const char c = Text[++i];
        switch (c) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'e': out += '\x1b'; break;
        case 'x':
            // The two characters after 'x' are read as hex, and i skips over them. In "\x06", i
            // moves from 'x' to '6'.
            out += static_cast<char>(std::stoi(Text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += c; break;
        }
    }
    return out;
}

// The tool's standard output for Input.
std::string RunReplay(const std::string& Args, const std::string& Input)
{
    // The folder holds the input file only for this one run. The file is written in binary mode so
    // that CR and LF bytes reach the tool unchanged.
    const TTempFolder folder;
    const std::string inPath = folder.File("input.bin");
    std::ofstream(inPath, std::ios::binary) << Input;
    // Standard error is discarded, so only standard output is compared with the case.
    const std::string command = std::string(KOLVANE_REPLAY) + " " + Args + " " + inPath + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    // A nonzero exit status fails the case, but the output is still returned and compared.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

TEST(ReplayGolden, EveryCaseGivesItsReport)
{
    std::vector<std::filesystem::path> cases;
    for (const auto& entry : std::filesystem::directory_iterator(KOLVANE_GOLDEN_DIR))
        if (entry.path().extension() == ".case")
            cases.push_back(entry.path());
    // Sorting gives a stable order for the cases. The emptiness check stops the test from passing
    // when it finds no case files at all.
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty());
    for (const auto& path : cases) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = FileText(path.string());
        // For "args: --online\ninput: ab\n<expected>", argsEnd and inputEnd are the first two
        // newlines. Args becomes " --online", input becomes "ab" and the expected text is
        // everything after the second newline.
        const size_t argsEnd = text.find('\n');
        const size_t inputEnd = text.find('\n', argsEnd + 1);
        // rfind starting at position 0 only matches at the front, so this is a prefix test.
        ASSERT_EQ(text.rfind("args:", 0), 0u);
        ASSERT_EQ(text.compare(argsEnd + 1, 6, "input:"), 0);
        const std::string args = text.substr(5, argsEnd - 5);
        // Adding 7 skips the newline plus the six characters of "input:". A single leading space
        // is then dropped.
        std::string input = text.substr(argsEnd + 7, inputEnd - argsEnd - 7);
        if (!input.empty() && input[0] == ' ')
            input.erase(0, 1);
        EXPECT_EQ(RunReplay(args, Unescape(input)), text.substr(inputEnd + 1));
    }
}

TEST(ReplayGolden, BadCommandLinesAreRefused)
{
    // Each command line must exit nonzero. The cases are a missing value, a value that is not a
    // number, a font without a colon, a font with an empty family, an unknown option and two input
    // files.
    for (const char* args : {"--diag", "--dim x", "--font Mono", "--font :12", "--bogus", "a b"}) {
        const std::string command = std::string(KOLVANE_REPLAY) + " " + args + " </dev/null >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << args;
    }
}

TEST(ReplayGolden, HelpPrintsTheUsageAndSucceeds)
{
    // Standard input comes from /dev/null, so the tool never waits for input.
    const std::string command = std::string(KOLVANE_REPLAY) + " --help </dev/null 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0);
    // The usage text must begin at the very start of the output.
    EXPECT_EQ(out.rfind("usage: kolvane-replay", 0), 0u) << out;
    EXPECT_NE(out.find("--device PATH"), std::string::npos) << out;
}

TEST(ReplayGolden, PicturesAreWrittenAsPng)
{
    const TTempFolder folder;
    const std::string dir = folder.Path.string();
    RunReplay("--png " + dir, "\x10INK 0 255 0 1\rtext\x10LINE 0 0 50 50\r");
    // Each of the three files must begin with the 8-byte PNG signature.
    for (const char* name : {"text.png", "gfx.png", "screen.png"}) {
        const std::string data = FileText(dir + "/" + name);
        EXPECT_EQ(data.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    }
}

} // namespace
