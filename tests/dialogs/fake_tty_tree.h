#pragma once
// A fake tty class tree in a temporary folder, built the way sysfs links its
// entries: class/tty/<name> -> devices/<name>, whose "device" link leads to a
// device folder whose "driver" link leads to drivers/<driver>.

#include "dialogs/port_discovery.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <stdlib.h>

class TFakeTtyTree {
public:
    TFakeTtyTree()
    {
        char pattern[] = "/tmp/kolvane-ports-XXXXXX";
        Root = mkdtemp(pattern);
        std::filesystem::create_directories(ClassDir());
        std::filesystem::create_directories(DevDir());
        std::filesystem::create_directories(Root / "devices");
        std::filesystem::create_directories(Root / "drivers");
    }
    ~TFakeTtyTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    TFakeTtyTree(const TFakeTtyTree&) = delete;
    TFakeTtyTree& operator=(const TFakeTtyTree&) = delete;

    std::filesystem::path ClassDir() const { return Root / "class" / "tty"; }
    std::filesystem::path DevDir() const { return Root / "dev"; }
    std::string DevPath(const std::string& Name) const { return (DevDir() / Name).string(); }

    // A tty without a device link (a virtual console, a pseudo-terminal).
    std::filesystem::path AddTty(const std::string& Name)
    {
        const std::filesystem::path folder = Root / "devices" / Name;
        std::filesystem::create_directories(folder);
        std::filesystem::create_directory_symlink(folder, ClassDir() / Name);
        return folder;
    }

    // A tty whose device link leads to a device bound to Driver; the device
    // file under DevDir is created too.
    void AddPort(const std::string& Name, const std::string& Driver)
    {
        const std::filesystem::path device = AddDevice(Name);
        std::filesystem::create_directories(Root / "drivers" / Driver);
        std::filesystem::create_directory_symlink(Root / "drivers" / Driver, device / "driver");
    }

    // Variants that each break one of the tests.
    void AddPortWithPlainDeviceFolder(const std::string& Name, const std::string& Driver)
    {
        const std::filesystem::path folder = AddTty(Name);
        std::filesystem::create_directories(folder / "device");
        std::filesystem::create_directories(Root / "drivers" / Driver);
        std::filesystem::create_directory_symlink(Root / "drivers" / Driver, folder / "device" / "driver");
    }
    void AddPortWithDanglingDriver(const std::string& Name)
    {
        const std::filesystem::path device = AddDevice(Name);
        std::filesystem::create_directory_symlink(Root / "drivers" / "gone", device / "driver");
    }
    // "driver" is a folder, not a link: it exists but its target cannot be read.
    void AddPortWithUnreadableDriverLink(const std::string& Name)
    {
        const std::filesystem::path device = AddDevice(Name);
        std::filesystem::create_directories(device / "driver");
    }

    void RemoveDeviceFile(const std::string& Name) { std::filesystem::remove(DevDir() / Name); }
    void RemoveTty(const std::string& Name) { std::filesystem::remove(ClassDir() / Name); }

    // Discovery pointed at this tree, with a probe that answers from
    // UartPresent and records every device it is asked about.
    TPortDiscovery Discovery()
    {
        TPortDiscovery where;
        where.TtyClassDir = ClassDir().string();
        where.DevDir = DevDir().string();
        where.Probe = [this](const std::string& Path) {
            Probed.insert(Path);
            if (Denied.count(Path) != 0)
                return TProbeResult::Denied;
            return UartPresent.count(Path) != 0 ? TProbeResult::Uart : TProbeResult::NoUart;
        };
        return where;
    }

    std::set<std::string> UartPresent; // device paths whose probe finds a UART
    std::set<std::string> Denied;      // device paths the user may not open
    std::set<std::string> Probed;

private:
    std::filesystem::path AddDevice(const std::string& Name)
    {
        const std::filesystem::path folder = AddTty(Name);
        const std::filesystem::path device = Root / "devices" / (Name + "-hw");
        std::filesystem::create_directories(device);
        std::filesystem::create_directory_symlink(device, folder / "device");
        std::ofstream(DevDir() / Name).put('\n');
        return device;
    }

    std::filesystem::path Root;
};
