// The receive dump of diagnostics mode 1.

#include "serial/serial_worker.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Closing the write end lets the read loop stop at end of file. The whole dump is written before
// any read, so it must fit in the pipe: at most about a thousand bytes here.
std::string Dump(const std::vector<uint8_t>& Bytes)
{
    int p[2];
    // The empty result fails the format match below.
    if (pipe2(p, O_CLOEXEC) != 0)
        return {};
    DumpRxToConsole(p[1], Bytes.data(), static_cast<int>(Bytes.size()));
    close(p[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(p[0]);
    return text;
}

struct TDumpCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Line;
};

class RxDump : public ::testing::TestWithParam<TDumpCase> {};

TEST_P(RxDump, WritesHeaderBytesAndAnEmptyLine)
{
    const TDumpCase& c = GetParam();
    const std::string text = Dump(c.Bytes);
    // Expects a header with time of day and byte count, then the rendered bytes, then an empty
    // line, e.g. "09h 14m 02s 007ms   4 bytes\nOK<CR><LF>\n\n".
    const std::regex form(R"((\d\d)h (\d\d)m (\d\d)s (\d\d\d)ms   (\d+) bytes\n(.*)\n\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, form)) << text;
    // Only the ranges of the hour and minute are checked, since the values follow the clock.
    EXPECT_LT(std::stoi(m[1]), 24);
    EXPECT_LT(std::stoi(m[2]), 60);
    EXPECT_EQ(std::stoul(m[5]), c.Bytes.size());
    EXPECT_EQ(m[6].str(), c.Line);
}

// Bytes 32 to 126 appear as themselves, named controls in brackets, and the rest as two upper-case
// hex digits. 31 and 128 fall just outside the printable range and 127 is named DEL.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RxDump,
    ::testing::Values(TDumpCase{"mixed", {65, 0, 27, 200}, "A<00><ESC><C8>"},
                      TDumpCase{"line", {'O', 'K', 13, 10}, "OK<CR><LF>"},
                      TDumpCase{"named_controls", {7, 8, 9, 10, 13, 27, 127}, "<BEL><BS><TAB><LF><CR><ESC><DEL>"},
                      TDumpCase{"printable_edges", {31, 32, 126, 128, 255}, "<1F> ~<80><FF>"},
                      TDumpCase{"full_chunk", std::vector<uint8_t>(250, 0xAB), [] {
                                    std::string s;
                                    for (int i = 0; i < 250; ++i)
                                        s += "<AB>";
                                    return s;
                                }()}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// With the read end closed, a write would raise SIGPIPE, so it is ignored first. The dump must
// then shrug off the failed write and the descriptor -1 alike; the test passes if the process
// survives.
TEST(RxDumpOutput, ClosedPipeIsIgnored)
{
    IgnoreSigpipe();
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    close(p[0]);
    const uint8_t bytes[] = {'h', 'i'};
    DumpRxToConsole(p[1], bytes, 2);
    DumpRxToConsole(-1, bytes, 2);
    close(p[1]);
    SUCCEED() << "the process is still here";
}

} // namespace
