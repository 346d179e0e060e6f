#pragma once
// Finding the machine's serial ports from the kernel's tty class folder.

#include <cstdint>
#include <string>
#include <vector>

// The single entry of a scan that found nothing; the connect dialog compares
// the chosen text with it character for character.
inline const std::string NoPortsEntry = "  - no ports found -  ";

// The single entry of a scan that found nothing but ports the user may not
// open: it names the group they belong to, which the user must join.
std::string NoAccessEntry(const std::string& Group);

// Whether Text is one of the placeholder entries rather than a port.
bool IsPlaceholderEntry(const std::string& Text);

// The name of a group id, its number when it has no name, empty for -1.
std::string GroupName(int32_t Gid);

enum class TProbeResult {
    NoUart,  // the driver reports no UART, or the device cannot be asked
    Uart,    // a UART is present
    Denied,  // the user may not open the device
};

// Opens the device read-write, non-blocking and not as the controlling
// terminal and asks the serial driver for its port information: a UART is
// present when the request succeeds and the port type is not 0.
TProbeResult ProbeUart(const std::string& DevicePath);

// What a scan asks of the machine: where the kernel lists its ttys and their
// device files, and whether hardware is behind a standard UART. The defaults
// are the machine's own; tests derive a fake tree.
class TPortDiscovery {
public:
    virtual ~TPortDiscovery() = default;
    // Whether a UART is behind the device file of a standard UART; the
    // machine answers through ProbeUart.
    virtual TProbeResult Probe(const std::string& DevicePath) const;

    std::string TtyClassDir = "/sys/class/tty";
    std::string DevDir = "/dev";
};

// Whether the tty name (an entry of TtyClassDir) stands for a usable serial
// port. Every failing file-system or device call counts as "no".
bool IsSerialPort(const std::string& Name, const TPortDiscovery& Where = {});

// Replaces List with the device paths (DevDir + "/" + name) of the serial
// ports in sorted order; when there are none, with NoAccessEntry of the
// first device refused for want of permission, or else NoPortsEntry alone.
void ListSerialPorts(std::vector<std::string>& List, const TPortDiscovery& Where = {});

// The sort order: true when A belongs after B. Names without "ttyS" come
// first; numeric suffixes compare as numbers (the shorter text is padded with
// zeros in front of its trailing digits). Not a strict weak ordering.
bool PortBelongsAfter(const std::string& A, const std::string& B);

// Passes of neighbour exchanges by PortBelongsAfter until a pass exchanges
// nothing; entries that compare equal keep their order.
void SortPortList(std::vector<std::string>& List);
