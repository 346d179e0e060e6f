/*
 * Checks the text ErrorMessageText builds for each error code, and the texts of SerialStageName
 * and VanishedDeviceText, against expected lines written out in this file. Lines gives the framed
 * form a message takes, and Report builds a TErrorReport from a code, an optional text and four
 * data words. Each table pairs a report, and for log-file codes a log name, with its expected
 * lines. The loops stream the code or case name into each expectation, so a failure names its row.
 */
#include "window/error_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The expected message from its lines, written out independently of
// MessageText: CR first, each line padded by six spaces and ended by CR, an
// empty line a lone CR.
std::string Lines(const std::vector<std::string>& L)
{
    // The leading CR is there even for an empty list, which yields "\r"; {"A", ""} yields "\r
    // A      \r\r".
    std::string text = "\r";
    for (const std::string& line : L)
        text += line.empty() ? "\r" : "      " + line + "      \r";
    return text;
}

// Text defaults to empty and Data to four zeros, so Report(12) is code 12 with no text and all
// data 0.
TErrorReport Report(int32_t Code, std::string Text = {}, std::array<int32_t, 4> Data = {})
{
    return TErrorReport{Code, std::move(Text), Data};
}

TEST(ErrorMessages, EveryCodeHasItsText)
{
    struct Case {
        TErrorReport report;
        std::string logName;
        std::vector<std::string> lines;
    };
    // The last line of every code 11 case.
    const std::string busyTail = "Please wait 30 seconds, then try again";
    // For code 11 the first data word picks the stage name. The second and third words pick the
    // qualifier: {1,0} gives Serial Receive, {0,1} gives Serial Transmit, and {1,1} gives none.
    // Codes 12, 13 and 26 name the log file, and an empty name shows as "(filename not
    // specified)". Codes 21 to 25 name the report's text as the port. Unknown codes list all four
    // data words signed, and the last is written as -2147483647 - 1 because 2147483648 has no int
    // literal.
    const Case cases[] = {
        {Report(11, "", {6, 1, 0, 0}), "",
         {"Communications System (Serial Receive) is Busy", "", "Waiting on function:  Read Data", busyTail}},
        {Report(11, "", {7, 0, 1, 0}), "",
         {"Communications System (Serial Transmit) is Busy", "", "Waiting on function:  Write Data", busyTail}},
        {Report(11, "", {0, 0, 0, 0}), "",
         {"Communications System is Busy", "", "Waiting on function:  other", busyTail}},
        {Report(11, "", {2, 1, 1, 0}), "",
         {"Communications System is Busy", "", "Waiting on function:  Open Device", busyTail}},
        // Neither flag is 1: unequal, yet no qualifier.
        {Report(11, "", {3, 0, 5, 0}), "",
         {"Communications System is Busy", "", "Waiting on function:  IO Control", busyTail}},
        {Report(12), "/tmp/run.log", {"Failed to Append to existing Log File:", "/tmp/run.log"}},
        {Report(12), "", {"Failed to Append to existing Log File:", "(filename not specified)"}},
        {Report(13), "/tmp/new.log", {"Could not create new Log File:", "/tmp/new.log"}},
        {Report(26, "", {ENOSPC, 0, 0, 0}), "/tmp/run.log",
         {"Failed to write to Log File:", "/tmp/run.log", std::strerror(ENOSPC), "", "Logging has been stopped"}},
        {Report(14), "", {"Selected font size is too small"}},
        {Report(15, "", {1300, 900, 1280, 720}), "",
         {"Selected font size is too large", "", "need: 1300 x 900 pixels", "have: 1280 x 720 pixels"}},
        {Report(16), "",
         {"Missing Decimal Digit(s) following  \"/\"  Character", "",
          "Enter  //  if a single  /  character is required,", "otherwise there must be at least ONE decimal",
          "digit after each  /  character.  Any digits beyond", "the 3rd are treated as plain text."}},
        {Report(21, "/dev/ttyUSB0"), "",
         {"Communications Error", "", "Failed to open serial port:", "/dev/ttyUSB0"}},
        {Report(22, "/dev/ttyS0"), "", {"Communications Error", "", "Failed to flush serial port:", "/dev/ttyS0"}},
        {Report(23, "/dev/ttyS0"), "",
         {"Communications Error", "", "Failed to configure serial port:", "/dev/ttyS0"}},
        {Report(24, "/dev/ttyACM0", {5, 0, 0, 0}), "",
         {"Communications Error", "", "Error reading data from serial port:", "/dev/ttyACM0", "",
          "Connection has been Closed"}},
        {Report(25, "/dev/ttyACM0", {5, 0, 0, 0}), "",
         {"Communications Error", "", "Error writing data to serial port:", "/dev/ttyACM0", "",
          "Connection has been Closed"}},
        {Report(17, "", {1, -2, 3, -2147483647 - 1}), "",
         {"An unknown error (17) has occured", "data : 1, -2, 3, -2147483648"}},
        {Report(-4), "", {"An unknown error (-4) has occured", "data : 0, 0, 0, 0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorMessageText(c.report, c.logName), Lines(c.lines)) << "code " << c.report.ErrCode;
    // Code 0 gives an empty string, without even the leading CR that Lines would add.
    EXPECT_EQ(ErrorMessageText(Report(0), ""), "");
}

// An open that failed says why on the lines after the device path, in the
// same form; a denied port names its group and what to do about it.
TEST(ErrorMessages, FailedOpenSaysWhy)
{
    // Every case expects these four lines, followed by its own reason lines.
    const std::vector<std::string> head = {"Communications Error", "", "Failed to open serial port:", "/dev/ttyUSB0"};
    struct Case {
        const char* name;
        std::array<int32_t, 4> data; // errno, group id of the node
        std::vector<std::string> reason;
    };
    // The second data word decides the denied text. Group 0 is shown by its name, root. A group id
    // with no name is shown as its number. A group of -1 means the node's group is not known,
    // which gives the general dialout hint. EPERM is worded as EACCES is, and any other errno
    // falls back to strerror.
    const Case cases[] = {
        {"missing", {ENOENT, -1, 0, 0}, {"The port does not exist (is the device plugged in?)."}},
        {"in use", {EBUSY, 0, 0, 0}, {"The port is in use by another program."}},
        {"no hardware", {ENXIO, 0, 0, 0}, {"No device answers on this port."}},
        {"denied",
         {EACCES, 0, 0, 0},
         {"Permission denied: the port belongs to group root,", "and your user must be a member of it",
          "(sudo usermod -aG root $USER, then log in again)."}},
        {"denied, nameless group",
         {EPERM, 2000000001, 0, 0},
         {"Permission denied: the port belongs to group 2000000001,", "and your user must be a member of it",
          "(sudo usermod -aG 2000000001 $USER, then log in again)."}},
        {"denied, node unknown",
         {EACCES, -1, 0, 0},
         {"Permission denied: your user must be a member of the", "port's group (usually dialout)."}},
        {"other", {EIO, 0, 0, 0}, {std::strerror(EIO)}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = head;
        // The reason lines come straight after the device path, with no blank line between them.
        lines.insert(lines.end(), c.reason.begin(), c.reason.end());
        EXPECT_EQ(ErrorMessageText(Report(21, "/dev/ttyUSB0", c.data), ""), Lines(lines)) << c.name;
    }
}

TEST(ErrorMessages, StageNames)
{
    const char* names[] = {"other", "Close Device", "Open Device", "IO Control", "Flush Tx Data",
                           "Set Attributes", "Read Data", "Write Data", "other"};
    // Stages 1 to 7 have names, while 0, 8 and the -1 below all give "other".
    for (int stage = 0; stage <= 8; ++stage)
        EXPECT_EQ(SerialStageName(stage), names[stage]) << stage;
    EXPECT_EQ(SerialStageName(-1), "other");
}

TEST(ErrorMessages, VanishedDeviceText)
{
    // Framed like the error texts, so Lines builds the expected value here too.
    EXPECT_EQ(VanishedDeviceText("/dev/ttyUSB0"),
              Lines({"Serial device symlink missing:", "/dev/ttyUSB0", "", "If you are using a USB to serial bridge,",
                     "please check that the USB cable has not", "been unplugged."}));
}

} // namespace
