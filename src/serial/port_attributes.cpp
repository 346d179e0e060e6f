#include "serial/port_attributes.h"

namespace {

constexpr int32_t kFallbackBaud = 38400;

struct TSpeed {
    int32_t Rate;
    speed_t Constant;
};

constexpr TSpeed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
};

// The speed constant of Baud; a rate outside the table becomes 38400.
speed_t SpeedConstant(int32_t& Baud)
{
    for (const TSpeed& s : kSpeeds)
        if (s.Rate == Baud)
            return s.Constant;
    Baud = kFallbackBaud;
    return B38400;
}

tcflag_t CharSizeFlag(int32_t DataBits)
{
    switch (DataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

termios MakeRawAttributes(int32_t& Baud, int32_t DataBits, int32_t Parity, int32_t StopBits)
{
    // Built from zero: no input, output or local processing and no flow
    // control; VMIN = VTIME = 0 so that a read never waits for the line.
    termios t{};
    const speed_t speed = SpeedConstant(Baud);
    t.c_cflag = speed | CREAD | CLOCAL | CharSizeFlag(DataBits);
    if (Parity == 1)
        t.c_cflag |= PARENB | PARODD;
    else if (Parity == 2)
        t.c_cflag |= PARENB;
    if (StopBits == 2)
        t.c_cflag |= CSTOPB;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return t;
}
