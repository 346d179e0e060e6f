/*
 * Checks serial port discovery against a fake tty tree that builds class entries and device files,
 * records which device paths were probed and lets a test mark ports as having a UART or as denied.
 * ListSerialPorts fills a list from the tree, IsSerialPort judges one name, SortPortList and
 * PortBelongsAfter fix the order with standard ttyS UARTs last, and placeholder entries take the
 * list's place when nothing usable is found. The last test runs the real scan and only checks
 * invariants that hold on any machine.
 */
#include "dialogs/fake_tty_tree.h"
#include "dialogs/port_discovery.h"
#include "serial/pty_device.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Scan(TFakeTtyTree& Tree)
{
    // The seeded entry never appears in any expected result, which shows the scan clears the list
    // before filling it.
    std::vector<std::string> list = {"stale entry"};
    ListSerialPorts(list, Tree);
    return list;
}

TEST(PortDiscovery, WhichTtysAreListed)
{
    TFakeTtyTree tree;
    tree.AddPort("ttyUSB0", "ftdi_sio");
    tree.AddPort("ttyACM0", "cdc_acm");
    tree.AddTty("tty0");                             // no device link
    tree.AddPortWithPlainDeviceFolder("ttyX9", "ftdi_sio");
    tree.AddPortWithDanglingDriver("ttyGONE0");
    tree.AddPortWithUnreadableDriverLink("ttyAMA0"); // listed as not a standard UART
    tree.AddPort("ttyS0", "serial8250");
    tree.AddPort("ttyS1", "serial8250");
    tree.AddPort("ttyS2", "port");                   // the serial core's base driver
    tree.AddPort("ttyS3", "port");
    // Both serial8250 and the base driver count as standard UARTs, which are opened to probe; only
    // ttyS0 and ttyS2 answer, so ttyS1 and ttyS3 are dropped.
    tree.UartPresent = {tree.DevPath("ttyS0"), tree.DevPath("ttyS2")};

    // tty0 without a device link, ttyX9 whose device entry is a plain folder and ttyGONE0 with a
    // dangling driver are left out, while ttyAMA0 is kept although its driver link cannot be read;
    // standard UARTs sort after all others.
    EXPECT_EQ(Scan(tree), (std::vector<std::string>{tree.DevPath("ttyACM0"), tree.DevPath("ttyAMA0"),
                                                      tree.DevPath("ttyUSB0"), tree.DevPath("ttyS0"),
                                                      tree.DevPath("ttyS2")}));
    // Only the standard UART entries are opened.
    EXPECT_EQ(tree.Probed, (std::set<std::string>{tree.DevPath("ttyS0"), tree.DevPath("ttyS1"),
                                                  tree.DevPath("ttyS2"), tree.DevPath("ttyS3")}));
}

TEST(PortDiscovery, BridgeIsListedEvenWhenItsDeviceFileIsMissing)
{
    TFakeTtyTree tree;
    tree.AddPort("ttyUSB3", "pl2303");
    // A USB bridge is accepted from its driver alone, without opening anything, even after its
    // device file is gone.
    tree.RemoveDeviceFile("ttyUSB3");
    EXPECT_TRUE(IsSerialPort("ttyUSB3", tree));
    EXPECT_TRUE(tree.Probed.empty());
}

TEST(PortDiscovery, DotEntriesAndUnknownNamesAreRefused)
{
    TFakeTtyTree tree;
    for (const char* name : {".", "..", "", "ttyNONE"})
        EXPECT_FALSE(IsSerialPort(name, tree)) << name;
}

TEST(PortDiscovery, NothingFoundGivesExactlyThePlaceholder)
{
    TFakeTtyTree tree;
    tree.AddTty("console");
    tree.AddPort("ttyS0", "serial8250"); // no UART behind it
    // A standard UART that fails the probe leaves nothing, so the list holds only the placeholder,
    // exactly 22 characters long.
    EXPECT_EQ(Scan(tree), std::vector<std::string>{"  - no ports found -  "});
    EXPECT_EQ(NoPortsEntry.size(), 22u);

    // A class directory that does not exist gives the same placeholder rather than an empty list.
    TPortDiscovery nowhere;
    nowhere.TtyClassDir = "/nonexistent/kolvane/tty";
    nowhere.DevDir = tree.DevDir;
    std::vector<std::string> list;
    ListSerialPorts(list, nowhere);
    EXPECT_EQ(list, std::vector<std::string>{NoPortsEntry});
}

// Standard UARTs the user may not open (not in their group): the list says
// which group to join instead of claiming there are no ports, and OK on
// that entry cancels as on the empty one. Any port found wins.
TEST(PortDiscovery, PortsTheUserMayNotOpenNameTheirGroup)
{
    TFakeTtyTree tree;
    tree.AddPort("ttyS0", "serial8250");
    tree.AddPort("ttyS1", "serial8250");
    tree.Denied = {tree.DevPath("ttyS0"), tree.DevPath("ttyS1")};
    // The fake device node's owning group is read back with stat so the expected text does not
    // depend on the machine's group names.
    struct stat node {};
    ASSERT_EQ(stat(tree.DevPath("ttyS0").c_str(), &node), 0);
    const std::string group = GroupName(static_cast<int32_t>(node.st_gid));
    ASSERT_FALSE(group.empty());
    const std::vector<std::string> list = Scan(tree);
    ASSERT_EQ(list, std::vector<std::string>{NoAccessEntry(group)});
    EXPECT_NE(list[0].find("join group " + group), std::string::npos) << list[0];
    // Both placeholder kinds are recognised by IsPlaceholderEntry, while a real device path is
    // not.
    EXPECT_TRUE(IsPlaceholderEntry(list[0]));
    EXPECT_TRUE(IsPlaceholderEntry(NoPortsEntry));
    EXPECT_FALSE(IsPlaceholderEntry(tree.DevPath("ttyS0")));

    // One accessible port replaces the no-access entry entirely.
    tree.AddPort("ttyUSB0", "ftdi_sio");
    EXPECT_EQ(Scan(tree), std::vector<std::string>{tree.DevPath("ttyUSB0")});
}

TEST(PortDiscovery, GroupNames)
{
    EXPECT_EQ(GroupName(0), "root");
    // An invalid id gives an empty name, and a number with no group gives its decimal text.
    EXPECT_EQ(GroupName(-1), "");
    EXPECT_EQ(GroupName(2000000001), "2000000001"); // no such group: its number
}

// The expected order: non-standard ports by name with digit runs compared as numbers, so USB2
// precedes USB10, then the ttyS ports 0, 2, 10.
const std::vector<std::string> kSortedExample = {
    "/dev/ttyACM0", "/dev/ttyAMA0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10",
};

TEST(PortDiscovery, SortGivesTheSameOrderFromEveryListingOrder)
{
    std::vector<std::string> order = kSortedExample;
    // Sorting first lets next_permutation walk all 7! = 5040 orderings of the seven entries.
    std::sort(order.begin(), order.end());
    int permutations = 0;
    do {
        std::vector<std::string> list = order;
        SortPortList(list);
        ASSERT_EQ(list, kSortedExample);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 5040);
}

TEST(PortDiscovery, ScanSortsTheFakeTree)
{
    TFakeTtyTree tree;
    for (const char* name : {"ttyS10", "ttyUSB10", "ttyS0", "ttyAMA0", "ttyUSB2", "ttyS2", "ttyACM0"}) {
        // Names beginning with ttyS get the standard driver and a present UART so they survive the
        // probe; the rest get a USB driver.
        const bool standard = std::string(name).rfind("ttyS", 0) == 0;
        tree.AddPort(name, standard ? "serial8250" : "usb-serial");
        if (standard)
            tree.UartPresent.insert(tree.DevPath(name));
    }
    std::vector<std::string> expected;
    for (const std::string& path : kSortedExample)
        expected.push_back(tree.DevPath(path.substr(5)));
    EXPECT_EQ(Scan(tree), expected);
}

TEST(PortDiscovery, Comparison)
{
    struct TCase {
        const char* A;
        const char* B;
        bool After;
    };
    // After is true when A must come after B; digit runs are padded to equal width before
    // comparing, a name with no digits is padded at its end, and entries equal after padding
    // compare false both ways.
    const TCase cases[] = {
        {"/dev/ttyUSB10", "/dev/ttyUSB2", true},   // 10 against 02
        {"/dev/ttyUSB2", "/dev/ttyUSB10", false},
        {"/dev/ttyS0", "/dev/ttyUSB0", true},      // standard UARTs last
        {"/dev/ttyUSB9", "/dev/ttyS0", false},
        {"/dev/ttyS10", "/dev/ttyS9", true},
        {"/dev/ttyX1", "/dev/ttyX01", false},      // equal after padding
        {"/dev/ttyX01", "/dev/ttyX1", false},
        {"/dev/ttyAB", "/dev/ttyA12", true},       // no digits: padded at the end
        {"/dev/ttyUSB0", "/dev/ttyUSB0", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PortBelongsAfter(c.A, c.B), c.After) << c.A << " vs " << c.B;
}

TEST(PortDiscovery, EqualEntriesKeepTheirListingOrder)
{
    // X01 and X1 are equal after padding, so the sort keeps them in the order they were listed,
    // whichever comes first.
    std::vector<std::string> list = {"/dev/ttyX01", "/dev/ttyB0", "/dev/ttyX1"};
    SortPortList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"/dev/ttyB0", "/dev/ttyX01", "/dev/ttyX1"}));
    list = {"/dev/ttyX1", "/dev/ttyX01"};
    SortPortList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"/dev/ttyX1", "/dev/ttyX01"}));
}

TEST(PortDiscovery, ProbeRefusesWhatIsNoUart)
{
    // Both a missing path and the slave side of a pseudo-terminal, which opens but is no UART,
    // give NoUart.
    EXPECT_EQ(ProbeUart("/nonexistent/ttyS0"), TProbeResult::NoUart);
    TPtyDevice device;
    ASSERT_TRUE(device.Ok());
    EXPECT_EQ(ProbeUart(device.SlavePath), TProbeResult::NoUart);
}

// Runs the real scan, so it asserts only what holds everywhere: a non-empty list, either the
// placeholder alone or /dev paths with no pseudo-terminals, ptmx, tty or console, and no non-ttyS
// entry after a ttyS one.
TEST(PortDiscovery, RealMachineInvariants)
{
    std::vector<std::string> list;
    ListSerialPorts(list);
    ASSERT_FALSE(list.empty());
    if (list == std::vector<std::string>{NoPortsEntry})
        return;
    bool seenStandard = false;
    for (const std::string& entry : list) {
        EXPECT_EQ(entry.rfind("/dev/", 0), 0u) << entry;
        EXPECT_EQ(entry.find("/dev/pts"), std::string::npos) << entry;
        EXPECT_NE(entry, "/dev/ptmx");
        EXPECT_NE(entry, "/dev/tty");
        EXPECT_NE(entry, "/dev/console");
        EXPECT_EQ(entry.rfind("/dev/pty", 0), std::string::npos) << entry;
        const bool standard = entry.find("ttyS") != std::string::npos;
        EXPECT_TRUE(standard || !seenStandard) << entry << " after a ttyS entry";
        seenStandard = seenStandard || standard;
    }
}

} // namespace
