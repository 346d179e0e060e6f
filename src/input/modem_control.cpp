/*
 * Applies modem-line and break controls directly to a descriptor; a negative descriptor fails at
 * once without any system call.
 */
#include "input/modem_control.h"

#include <sys/ioctl.h>
#include <termios.h>

const int32_t DtrBit = TIOCM_DTR;
const int32_t RtsBit = TIOCM_RTS;

bool SetModemLines(int Fd, int32_t Bits, bool On)
{
    if (Fd < 0)
        return false;
    int bits = Bits;
    return ioctl(Fd, On ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool SendBreakOn(int Fd)
{
    if (Fd < 0)
        return false;
    return tcsendbreak(Fd, 0) == 0;
}
