#pragma once
// A fake tty class tree in a temporary folder, built the way sysfs links its
// entries: class/tty/<name> -> devices/<name>, whose "device" link leads to a
// device folder whose "driver" link leads to drivers/<driver>. It is the
// discovery pointed at itself, with a probe that answers from UartPresent
// and Denied and records every device it is asked about.

#include "dialogs/port_discovery.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <stdlib.h>

class TFakeTtyTree : public TPortDiscovery {
public:
    TFakeTtyTree()
    {
        char pattern[] = "/tmp/kolvane-ports-XXXXXX";
        Root = mkdtemp(pattern);
        TtyClassDir = ClassDir().string();
        DevDir = (Root / "dev").string();
        std::filesystem::create_directories(ClassDir());
        std::filesystem::create_directories(DevDir);
        std::filesystem::create_directories(Root / "devices");
        std::filesystem::create_directories(Root / "drivers");
    }
    ~TFakeTtyTree() override
    {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    TFakeTtyTree(const TFakeTtyTree&) = delete;
    TFakeTtyTree& operator=(const TFakeTtyTree&) = delete;

    std::string DevPath(const std::string& Name) const { return DevDir + "/" + Name; }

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

    void RemoveDeviceFile(const std::string& Name) { std::filesystem::remove(DevPath(Name)); }
    void RemoveTty(const std::string& Name) { std::filesystem::remove(ClassDir() / Name); }

    TProbeResult Probe(const std::string& DevicePath) const override
    {
        Probed.insert(DevicePath);
        if (Denied.count(DevicePath) != 0)
            return TProbeResult::Denied;
        return UartPresent.count(DevicePath) != 0 ? TProbeResult::Uart : TProbeResult::NoUart;
    }

    std::set<std::string> UartPresent; // device paths whose probe finds a UART
    std::set<std::string> Denied;      // device paths the user may not open
    mutable std::set<std::string> Probed;

private:
    std::filesystem::path ClassDir() const { return Root / "class" / "tty"; }

    std::filesystem::path AddDevice(const std::string& Name)
    {
        const std::filesystem::path folder = AddTty(Name);
        const std::filesystem::path device = Root / "devices" / (Name + "-hw");
        std::filesystem::create_directories(device);
        std::filesystem::create_directory_symlink(device, folder / "device");
        std::ofstream(DevPath(Name)).put('\n');
        return device;
    }

    std::filesystem::path Root;
};
