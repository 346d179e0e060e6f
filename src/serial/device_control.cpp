/*
 * Wraps each device control in TSerialLink::WithPort, so the system call runs only under its lock
 * with a descriptor held. The lambda records the outcome, which stays false, nullopt or empty when
 * no descriptor is held.
 */
#include "serial/device_control.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// The bit words go to ioctl and are read back from it unchanged, so they must equal the system's.
static_assert(DtrBit == TIOCM_DTR && RtsBit == TIOCM_RTS && CtsBit == TIOCM_CTS && DsrBit == TIOCM_DSR,
              "the modem-control bits are the system's");

bool SetModemLines(TSerialLink& Link, int32_t Bits, bool On)
{
    bool ok = false;
    Link.WithPort([&](int Fd) {
        int bits = Bits;
        ok = ioctl(Fd, On ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    });
    return ok;
}

bool SendBreakOn(TSerialLink& Link)
{
    bool ok = false;
    Link.WithPort([&](int Fd) { ok = tcsendbreak(Fd, 0) == 0; });
    return ok;
}

std::optional<uint32_t> ReadModemLines(TSerialLink& Link)
{
    std::optional<uint32_t> bits;
    Link.WithPort([&](int Fd) {
        int lines = 0;
        if (ioctl(Fd, TIOCMGET, &lines) == 0)
            bits = static_cast<uint32_t>(lines);
    });
    return bits;
}

std::string TerminalName(TSerialLink& Link)
{
    std::string name;
    Link.WithPort([&](int Fd) {
        char buf[4096];
        if (ttyname_r(Fd, buf, sizeof buf) == 0)
            name = buf;
    });
    return name;
}

bool DeviceVanished(const TSerialLink& Link)
{
    if (Link.ConnState.load(std::memory_order_acquire) != kConnOpen)
        return false;
    struct stat st {};
    // Any stat failure counts as vanished, not only a missing node.
    return ::stat(Link.ConnPort.c_str(), &st) != 0;
}
