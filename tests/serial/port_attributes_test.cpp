// The attribute record of a port, checked on the record itself: a
// pseudo-terminal would force 8 data bits without parity.

#include "serial/port_attributes.h"

#include <gtest/gtest.h>

namespace {

// One table row: the line settings given to MakeRawAttributes, and what should come out. That is
// the speed constant, the baud it writes back, and the character-size, parity and stop-bit flags
// expected in c_cflag.
struct TAttrCase {
    const char* Name;
    int32_t Baud, DataBits, Parity, StopBits;
    speed_t Speed;
    int32_t BaudAfter;
    tcflag_t CharSize, ParityBits, StopBit;
};

class PortAttributes : public ::testing::TestWithParam<TAttrCase> {};

TEST_P(PortAttributes, RawModeWithTheChosenLine)
{
    const TAttrCase c = GetParam();
    // A local copy is needed because MakeRawAttributes rewrites the baud it is given: 12345 comes
    // back as 38400.
    int32_t baud = c.Baud;
    const termios t = MakeRawAttributes(baud, c.DataBits, c.Parity, c.StopBits);

    EXPECT_EQ(baud, c.BaudAfter);
    EXPECT_EQ(cfgetispeed(&t), c.Speed);
    EXPECT_EQ(cfgetospeed(&t), c.Speed);
    // Exact equality means no other control bit, such as hardware flow control or hang-up on
    // close, may be set.
    EXPECT_EQ(t.c_cflag, c.Speed | CREAD | CLOCAL | c.CharSize | c.ParityBits | c.StopBit);
    EXPECT_EQ(t.c_iflag, 0u);
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_lflag, 0u);
    EXPECT_EQ(t.c_line, 0);
    // Every control character is zero, VMIN and VTIME included.
    for (cc_t cc : t.c_cc)
        EXPECT_EQ(cc, 0);
}

// Rates without a constant (12345, 0) fall back to B38400. Data bits outside 5 to 8 give CS8.
// Parity 1 is odd, 2 even, anything else none. Only 2 stop bits sets CSTOPB, so 3 gives one.
INSTANTIATE_TEST_SUITE_P(
    Table, PortAttributes,
    ::testing::Values(TAttrCase{"default", 115200, 8, 0, 1, B115200, 115200, CS8, 0, 0},
                      TAttrCase{"odd_rate", 12345, 8, 0, 1, B38400, 38400, CS8, 0, 0},
                      TAttrCase{"zero_rate", 0, 8, 0, 1, B38400, 38400, CS8, 0, 0},
                      TAttrCase{"nine_bits", 9600, 9, 0, 1, B9600, 9600, CS8, 0, 0},
                      TAttrCase{"four_bits", 9600, 4, 0, 1, B9600, 9600, CS8, 0, 0},
                      TAttrCase{"five_bits", 50, 5, 0, 1, B50, 50, CS5, 0, 0},
                      TAttrCase{"six_bits", 1800, 6, 0, 3, B1800, 1800, CS6, 0, 0},
                      TAttrCase{"even_seven", 460800, 7, 2, 1, B460800, 460800, CS7, PARENB, 0},
                      TAttrCase{"odd_two_stop", 57600, 8, 1, 2, B57600, 57600, CS8, PARENB | PARODD, CSTOPB},
                      TAttrCase{"unknown_parity", 230400, 8, 7, 1, B230400, 230400, CS8, 0, 0},
                      TAttrCase{"negative_parity", 134, 8, -1, 2, B134, 134, CS8, 0, CSTOPB}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
