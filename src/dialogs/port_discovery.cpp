#include "dialogs/port_discovery.h"

#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace {

// Driver names of the standard UART driver. Kernels from 6.5 on link a
// standard port's device to the serial core's base driver "port" instead of
// "serial8250"; both register every possible port, with or without hardware
// behind it, so both need the probe.
bool IsStandardUartDriver(const std::string& Driver)
{
    return Driver == "serial8250" || Driver == "port";
}

// The last path component of a symbolic link's target; empty when the link
// cannot be read.
std::string LinkTargetName(const std::string& Path)
{
    char buf[4096];
    const ssize_t n = readlink(Path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf)
        return {};
    const std::string target(buf, static_cast<size_t>(n));
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// The shorter text gets zeros in front of its trailing digit run (or at its
// end when it has none) until both are equally long.
void PadToLength(std::string& S, size_t Length)
{
    if (S.size() >= Length)
        return;
    size_t run = S.size();
    while (run > 0 && S[run - 1] >= '0' && S[run - 1] <= '9')
        --run;
    S.insert(run, Length - S.size(), '0');
}

// 1-based position of "ttyS", 0 when absent.
size_t TtySPosition(const std::string& S)
{
    const size_t p = S.find("ttyS");
    return p == std::string::npos ? 0 : p + 1;
}

} // namespace

std::string NoAccessEntry(const std::string& Group)
{
    return "  - no access: join group " + Group + " -  ";
}

bool IsPlaceholderEntry(const std::string& Text)
{
    return Text == NoPortsEntry || (Text.rfind("  - no access: ", 0) == 0 && Text.size() >= 4 &&
                                    Text.compare(Text.size() - 4, 4, " -  ") == 0);
}

std::string GroupName(int32_t Gid)
{
    if (Gid < 0)
        return {};
    group entry {};
    group* found = nullptr;
    std::vector<char> buf(4096);
    while (getgrgid_r(static_cast<gid_t>(Gid), &entry, buf.data(), buf.size(), &found) == ERANGE &&
           buf.size() < 1024 * 1024)
        buf.resize(buf.size() * 2);
    return found ? std::string(found->gr_name) : std::to_string(Gid);
}

TProbeResult ProbeUart(const std::string& DevicePath)
{
    const int fd = open(DevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? TProbeResult::Denied : TProbeResult::NoUart;
    serial_struct info{};
    const bool present = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != 0;
    close(fd);
    return present ? TProbeResult::Uart : TProbeResult::NoUart;
}

TProbeResult TPortDiscovery::Probe(const std::string& DevicePath) const
{
    return ProbeUart(DevicePath);
}

namespace {

// IsSerialPort, telling a standard UART the user may not open apart.
TProbeResult CheckPort(const std::string& Name, const TPortDiscovery& Where)
{
    if (Name.empty() || Name == "." || Name == "..")
        return TProbeResult::NoUart;
    const std::string device = Where.TtyClassDir + "/" + Name + "/device";
    const std::string driver = device + "/driver";
    struct stat st {};
    if (stat(driver.c_str(), &st) != 0)
        return TProbeResult::NoUart;
    // Virtual consoles and pseudo-terminals have no device link; a plain
    // folder there is not a port either.
    if (lstat(device.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return TProbeResult::NoUart;
    if (!IsStandardUartDriver(LinkTargetName(driver)))
        return TProbeResult::Uart;
    return Where.Probe(Where.DevDir + "/" + Name);
}

} // namespace

bool IsSerialPort(const std::string& Name, const TPortDiscovery& Where)
{
    return CheckPort(Name, Where) == TProbeResult::Uart;
}

void ListSerialPorts(std::vector<std::string>& List, const TPortDiscovery& Where)
{
    List.clear();
    std::string denied; // the first port the user may not open
    if (DIR* dir = opendir(Where.TtyClassDir.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const TProbeResult found = CheckPort(name, Where);
            if (found == TProbeResult::Uart)
                List.push_back(Where.DevDir + "/" + name);
            else if (found == TProbeResult::Denied && denied.empty())
                denied = Where.DevDir + "/" + name;
        }
        closedir(dir);
    }
    if (List.empty()) {
        // The user may not open the ports there are: say which group they
        // need instead of claiming there are none.
        struct stat node {};
        if (!denied.empty() && stat(denied.c_str(), &node) == 0)
            List.push_back(NoAccessEntry(GroupName(static_cast<int32_t>(node.st_gid))));
        else
            List.push_back(NoPortsEntry);
        return;
    }
    SortPortList(List);
}

bool PortBelongsAfter(const std::string& A, const std::string& B)
{
    std::string a = A;
    std::string b = B;
    PadToLength(a, b.size());
    PadToLength(b, a.size());
    const size_t pa = TtySPosition(a);
    const size_t pb = TtySPosition(b);
    if (pa != 0 && pb == 0)
        return true;
    return pa == pb && a > b; // std::string compares unsigned byte values
}

void SortPortList(std::vector<std::string>& List)
{
    // The order is not transitive for every set of names, so the passes are
    // capped: a consistent list is sorted within List.size() passes, and odd
    // names can then never keep the scan going for ever.
    const size_t maxPasses = List.size() + 1;
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        bool exchanged = false;
        for (size_t i = 0; i + 1 < List.size(); ++i) {
            if (PortBelongsAfter(List[i], List[i + 1])) {
                std::swap(List[i], List[i + 1]);
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
}
