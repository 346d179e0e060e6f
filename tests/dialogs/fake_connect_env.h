#pragma once
// The machine as the connect dialog sees it, faked: the ports of a fake tty
// tree, a fake clock, and a keyboard, device files and program end that the
// test sets.

#include "dialogs/connect_dialog.h"
#include "dialogs/port_discovery.h"

#include <functional>
#include <string>
#include <vector>

class TFakeConnectEnv final : public TConnectDialogEnv {
public:
    TFakeConnectEnv(const TPortDiscovery& Ports, const TClock& Clock) : Ports(Ports), FakeClock(Clock) {}

    void ListPorts(std::vector<std::string>& List) const override { ListSerialPorts(List, Ports); }
    const TClock& Clock() const override { return FakeClock; }
    bool FileExists(const std::string& Path) const override { return Exists ? Exists(Path) : false; }
    bool CtrlHeld() const override { return Ctrl; }
    bool ProgramEnding() const override { return Ending; }

    bool Ctrl = false;
    bool Ending = false;
    std::function<bool(const std::string& Path)> Exists; // empty: nothing exists

private:
    const TPortDiscovery& Ports;
    const TClock& FakeClock;
};
