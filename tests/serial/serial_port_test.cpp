// Opening, configuring and closing a real pseudo-terminal, and the worker
// moving bytes over it, including the ways a port is lost or merely busy.

#include "serial/serial_link.h"
#include "serial/serial_worker.h"
#include "serial/pty_device.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace {

int CountOpenFds()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++count;
        closedir(d);
    }
    return count;
}

// Another program on the same device: a child process opens it and tries
// the exclusive lock that serial programs take, keeping the device (and the
// lock, if it got it) until Release.
class TOtherProgram {
public:
    explicit TOtherProgram(const std::string& Path)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        const char* path = Path.c_str();
        Pid = fork();
        if (Pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char got = fd < 0 ? 'O' : flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'L' : 'B';
            [[maybe_unused]] ssize_t n = write(fromChild[1], &got, 1);
            char c;
            n = read(toChild[0], &c, 1); // until the parent lets go or ends
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        ReleaseFd = toChild[1];
        if (Pid > 0 && read(fromChild[0], &Got, 1) != 1)
            Got = '?';
        close(fromChild[0]);
    }
    ~TOtherProgram() { Release(); }

    void Release()
    {
        if (ReleaseFd >= 0)
            close(ReleaseFd);
        ReleaseFd = -1;
        if (Pid > 0)
            waitpid(Pid, nullptr, 0);
        Pid = -1;
    }

    bool Opened() const { return Got == 'L' || Got == 'B'; }
    bool Locked() const { return Got == 'L'; }

private:
    pid_t Pid = -1;
    int ReleaseFd = -1;
    char Got = '?';
};

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Device.Ok());
        Worker = std::make_unique<TSerialThread>(Link, DumpFd);
        ASSERT_TRUE(Worker->Started());
    }

    void TearDown() override
    {
        Link.ClosePort();
        Worker.reset();
    }

    void Open(int32_t Baud = 115200, int32_t DataBits = 8, int32_t Parity = 0, int32_t StopBits = 1)
    {
        Link.OpenPort(Device.SlavePath, Baud, DataBits, Parity, StopBits);
    }

    int HeldFd()
    {
        std::lock_guard lock(Link.PortLock);
        return Link.SerialFd;
    }

    // Queues Bytes in strings of at most 255, waiting as a paste would.
    void QueueAll(const std::string& Bytes)
    {
        for (size_t at = 0; at < Bytes.size();) {
            const std::string part = Bytes.substr(at, 255);
            if (Link.TxQueueStr(TShortBytes(part)))
                at += part.size();
        }
    }

    std::string TakeReceived(size_t Count, int64_t TimeoutMs = 2000)
    {
        std::string got;
        uint8_t b = 0;
        while (got.size() < Count && Link.GetRxByte(b, TimeoutMs))
            got += static_cast<char>(b);
        return got;
    }

    TPtyDevice Device;
    TErrorMailbox Errors;
    TSerialLink Link{Errors};  // its timed readers wait on the worker's signal
    int DumpFd = STDOUT_FILENO;
    std::unique_ptr<TSerialThread> Worker;
};

// A pseudo-terminal keeps the speed, the stop bits and the raw flags it is
// given (it forces 8 data bits without parity, so those are checked on the
// attribute record itself).
struct TLineCase {
    const char* Name;
    int32_t Baud, DataBits, Parity, StopBits;
    speed_t Speed;
    int32_t ConnBaud;
    tcflag_t StopBit;
    const char* Format;
};

class SerialPortLine : public SerialPort, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(SerialPortLine, ConfiguresRawModeWithSpeedAndFormat)
{
    const TLineCase c = GetParam();
    Open(c.Baud, c.DataBits, c.Parity, c.StopBits);
    ASSERT_EQ(Link.ConnState.load(), kConnOpen) << Errors.PendingCode();

    termios t{};
    ASSERT_TRUE(Link.WithPort([&](int Fd) { ASSERT_EQ(tcgetattr(Fd, &t), 0); }));
    EXPECT_EQ(cfgetospeed(&t), c.Speed);
    EXPECT_EQ(cfgetispeed(&t), c.Speed);
    EXPECT_EQ(t.c_cflag & CSTOPB, c.StopBit);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_iflag, 0u);
    EXPECT_EQ(t.c_oflag, 0u);
    EXPECT_EQ(t.c_lflag, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    EXPECT_EQ(Link.ConnBaud, c.ConnBaud);
    EXPECT_EQ(Link.LastBaud, c.ConnBaud);
    EXPECT_EQ(Link.ConnFormat, c.Format);
    EXPECT_EQ(Link.LastFormat, c.Format);
    EXPECT_EQ(Link.ConnPort, Device.SlavePath);
    EXPECT_EQ(Link.LastPort, Device.SlavePath);
    EXPECT_FALSE(Link.Hold);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialPortLine,
    ::testing::Values(TLineCase{"default", 115200, 8, 0, 1, B115200, 115200, 0, "8-N-1"},
                      TLineCase{"odd_rate", 12345, 8, 0, 1, B38400, 38400, 0, "8-N-1"},
                      TLineCase{"nine_bits", 9600, 9, 0, 1, B9600, 9600, 0, "9-N-1"},
                      TLineCase{"four_bits", 9600, 4, 0, 1, B9600, 9600, 0, "4-N-1"},
                      TLineCase{"odd_two_stop", 57600, 8, 1, 2, B57600, 57600, CSTOPB, "8-O-2"},
                      TLineCase{"even_seven", 460800, 7, 2, 1, B460800, 460800, 0, "7-E-1"},
                      TLineCase{"unknown_parity", 2400, 8, 7, 1, B2400, 2400, 0, "8--1"},
                      TLineCase{"slowest", 50, 5, 0, 1, B50, 50, 0, "5-N-1"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SerialPort, DescriptorIsExclusiveNonBlockingAndNotInherited)
{
    Open();
    bool untranslated = false;
    ASSERT_TRUE(Link.WithPort([&untranslated](int Fd) {
        EXPECT_TRUE(fcntl(Fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_TRUE(fcntl(Fd, F_GETFL) & O_NONBLOCK);
        int exclusive = 0;
        const int rc = ioctl(Fd, TIOCGEXCL, &exclusive);
        // A kernel answers an ioctl it lacks with ENOTTY; only qemu-user
        // answers ENOSYS, for the ioctls it does not translate (it translates
        // TIOCEXCL, which sets the flag, but not TIOCGEXCL, which reads it).
        if (rc != 0 && errno == ENOSYS) {
            untranslated = true;
            return;
        }
        ASSERT_EQ(rc, 0) << std::strerror(errno);
        EXPECT_TRUE(exclusive);
    }));
    EXPECT_EQ(Link.SerialFdPath, Device.SlavePath);
    if (untranslated)
        GTEST_SKIP() << "the emulator does not translate TIOCGEXCL: exclusive use not read back";
}

struct TOpenFailure {
    const char* Name;
    const char* Path;
    int32_t Code;
    int32_t Errno; // the system's reason, posted for the message
};

class SerialPortFailure : public SerialPort, public ::testing::WithParamInterface<TOpenFailure> {};

TEST_P(SerialPortFailure, PostsItsCodeAndLeavesTheLastConnectionAlone)
{
    const TOpenFailure c = GetParam();
    Link.LastPort = "/dev/ttyPrevious";
    Link.LastBaud = 9600;
    const int fdsBefore = CountOpenFds();

    Link.OpenPort(c.Path, 115200, 8, 0, 1);

    const TErrorReport e = Errors.Take();
    EXPECT_EQ(e.ErrCode, c.Code);
    EXPECT_EQ(e.ErrText, c.Path);
    EXPECT_EQ(e.ErrData[0], c.Errno) << std::strerror(e.ErrData[0]);
    EXPECT_EQ(Link.ConnState.load(), kConnClosed);
    EXPECT_EQ(HeldFd(), -1);
    EXPECT_EQ(Link.ConnPort, "");
    EXPECT_EQ(Link.ConnBaud, 0);
    EXPECT_EQ(Link.LastPort, "/dev/ttyPrevious");
    EXPECT_EQ(Link.LastBaud, 9600);
    EXPECT_EQ(CountOpenFds(), fdsBefore) << "what was opened is closed again";
}

INSTANTIATE_TEST_SUITE_P(Paths, SerialPortFailure,
                         ::testing::Values(TOpenFailure{"missing_node", "/dev/kolvane-no-such-port", 21, ENOENT},
                                           TOpenFailure{"directory", "/", 21, EISDIR},
                                           TOpenFailure{"not_a_terminal", "/dev/null", 22, ENOTTY}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A port another program has open and locked is not shared: the open fails
// as for a missing node. Once that program lets go the port opens, and then
// a further program cannot take it.
TEST_F(SerialPort, PortLockedByAnotherProgramFailsToOpen)
{
    TOtherProgram other(Device.SlavePath);
    ASSERT_TRUE(other.Locked());
    Link.LastPort = "/dev/ttyPrevious";
    const int fdsBefore = CountOpenFds();

    Open();

    const TErrorReport e = Errors.Take();
    EXPECT_EQ(e.ErrCode, 21);
    EXPECT_EQ(e.ErrText, Device.SlavePath);
    EXPECT_EQ(e.ErrData[0], EBUSY) << "the message says the port is in use";
    EXPECT_EQ(Link.ConnState.load(), kConnClosed);
    EXPECT_EQ(HeldFd(), -1);
    EXPECT_EQ(Link.ConnPort, "");
    EXPECT_EQ(Link.LastPort, "/dev/ttyPrevious");
    EXPECT_EQ(CountOpenFds(), fdsBefore) << "the refused descriptor is closed";

    other.Release();
    Open();
    ASSERT_EQ(Link.ConnState.load(), kConnOpen) << Errors.PendingCode();
    TOtherProgram later(Device.SlavePath);
    // Root may still open past TIOCEXCL, but never gets the lock.
    if (later.Opened()) {
        EXPECT_FALSE(later.Locked());
    }
    EXPECT_EQ(Errors.PendingCode(), 0);
}

// A user outside the port's group: the open fails with the system's
// "permission denied" and the group of the device node, which the message
// names. Run as an unprivileged user in a child, since root may open
// anything; no worker thread runs when the child is forked.
TEST(SerialPortDenied, PostsTheReasonAndTheGroup)
{
    TPtyDevice Device;
    ASSERT_TRUE(Device.Ok());
    constexpr gid_t kPortGroup = 20; // any group the child is not in
    ASSERT_EQ(chown(Device.SlavePath.c_str(), 0, kPortGroup), 0) << std::strerror(errno);
    ASSERT_EQ(chmod(Device.SlavePath.c_str(), 0660), 0) << std::strerror(errno);
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(result[0]);
        std::array<int32_t, 3> got{-1, -1, -1};
        const gid_t nobody = 65534;
        if (setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
            setresuid(nobody, nobody, nobody) == 0) {
            TErrorMailbox errors;
            TSerialLink link(errors);
            link.OpenPort(Device.SlavePath, 9600, 8, 0, 1);
            const TErrorReport e = errors.Take();
            got = {e.ErrCode, e.ErrData[0], e.ErrData[1]};
        }
        [[maybe_unused]] const ssize_t n = write(result[1], got.data(), sizeof got);
        _exit(0);
    }
    close(result[1]);
    std::array<int32_t, 3> got{};
    const ssize_t n = read(result[0], got.data(), sizeof got);
    close(result[0]);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof got));
    if (got[0] == -1)
        GTEST_SKIP() << "cannot become an unprivileged user here";
    EXPECT_EQ(got[0], 21);
    EXPECT_EQ(got[1], EACCES) << std::strerror(got[1]);
    EXPECT_EQ(got[2], static_cast<int32_t>(kPortGroup));
}

TEST_F(SerialPort, IdleLineStaysOpenWithNothingReceived)
{
    Open();
    const TTick opened = Link.LastRxTick.load();
    SleepMs(120);  // several passes, each reading nothing
    EXPECT_EQ(Link.ConnState.load(), kConnOpen);
    EXPECT_EQ(Errors.PendingCode(), 0);
    EXPECT_TRUE(Link.RxRing.IsEmpty());
    EXPECT_EQ(Link.LastRxTick.load(), opened);
    EXPECT_NE(HeldFd(), -1);
}

TEST_F(SerialPort, DeviceBytesReachTheReceiveRing)
{
    Open();
    const TTick opened = Link.LastRxTick.load();
    SleepMs(2);
    ASSERT_TRUE(Device.Send("OK\r\n"));
    EXPECT_EQ(TakeReceived(4), "OK\r\n");
    EXPECT_GT(Link.LastRxTick.load(), opened);
}

// At rest the worker makes no passes at all: its heartbeat stands still, so
// a queued byte that reaches the device can only have been sent because
// queueing woke the worker.
TEST_F(SerialPort, AQueuedByteWakesTheWorkerAtRest)
{
    Open();
    ASSERT_TRUE(WaitUntil([&] { return Link.SerialWaiting.load() && !Link.WorkerWakePending.load(); }));
    const TTick beat = Link.SerialHeartbeat.load();
    SleepMs(100);
    ASSERT_EQ(Link.SerialHeartbeat.load(), beat) << "no pass while nothing happens";
    for (const char* key : {"k", "e", "y"}) {
        ASSERT_TRUE(Link.TxQueueStr(key));
        EXPECT_EQ(Device.Receive(1), key);
    }
    EXPECT_NE(Link.SerialHeartbeat.load(), beat);
}

// A reader that armed the wake-up is told through RxWakeFd once bytes from
// the device are in the ring; without the wish nothing is signalled.
TEST_F(SerialPort, ArrivingBytesSignalAnArmedReaderOnly)
{
    Open();
    auto signalled = [&](int64_t TimeoutMs) {
        pollfd fd{Link.RxWakeFd(), POLLIN, 0};
        return poll(&fd, 1, static_cast<int>(TimeoutMs)) == 1;
    };
    ASSERT_TRUE(Device.Send("a"));
    EXPECT_EQ(TakeReceived(1), "a");
    EXPECT_FALSE(signalled(0));

    Link.ArmRxWake();
    ASSERT_TRUE(Device.Send("b"));
    EXPECT_TRUE(signalled(2000));
    EXPECT_EQ(Link.RxRing.Waiting(), 1) << "the bytes are published before the signal";
    EXPECT_FALSE(Link.RxWakeWanted.load()) << "one signal per arming";
    Link.DisarmRxWake();
    EXPECT_FALSE(signalled(0));
}

// The stuck-worker check: a worker waiting for work is never stuck however
// long it waits, one held inside a port call is once its pass is 300 ms old.
TEST_F(SerialPort, AWorkerHeldInAPortCallIsStuckAndAWaitingOneIsNot)
{
    Open();
    ASSERT_TRUE(WaitUntil([&] { return Link.SerialWaiting.load(); }));
    SleepMs(400);
    EXPECT_LE(ElapsedMs(Link.HeartbeatTick()), 300);
    {
        // The worker wakes for the byte and blocks on the lock in its read.
        std::lock_guard lock(Link.PortLock);
        ASSERT_TRUE(Device.Send("x"));
        EXPECT_TRUE(WaitUntil([&] { return ElapsedMs(Link.HeartbeatTick()) > 300; }, 5000));
        EXPECT_TRUE(Link.SerialInRead.load());
        EXPECT_EQ(Link.SerialStage.load(), StageRead);
    }
    EXPECT_EQ(TakeReceived(1), "x");
    EXPECT_TRUE(WaitUntil([&] { return ElapsedMs(Link.HeartbeatTick()) <= 300; }));
}

TEST_F(SerialPort, QueuedBytesReachTheDeviceInOrder)
{
    // Queued while the port is closed, they wait for the worker's next write.
    const std::string bytes = Pattern(525);
    ASSERT_TRUE(Link.TxQueueStr(TShortBytes(bytes.substr(0, 255))));
    ASSERT_TRUE(Link.TxQueueStr(TShortBytes(bytes.substr(255, 255))));
    SleepMs(50);
    EXPECT_EQ(Link.TxRing.Waiting(), 510);
    Open();
    QueueAll(bytes.substr(510));
    EXPECT_EQ(Device.Receive(525), bytes);
    EXPECT_TRUE(WaitUntil([&] { return Link.TxRing.IsEmpty(); }));
}

TEST_F(SerialPort, BytesQueuedAcrossTheRingEndArriveInOrder)
{
    Link.TxRing.Head.store(16380);
    Link.TxRing.Tail.store(16380);
    Open();
    ASSERT_TRUE(Link.TxQueueStr("0123456789"));
    EXPECT_EQ(Device.Receive(10), "0123456789");
}

TEST_F(SerialPort, DeviceThatStopsTakingBytesKeepsThePortAndLosesNothing)
{
    Open();
    ASSERT_TRUE(Link.WithPort([](int Fd) { tcflow(Fd, TCOOFF); }));

    // Every write now finds the output queue full.
    const std::string bytes = Pattern(20000, 7);
    size_t queued = 0;
    while (queued < bytes.size() && Link.TxQueueStr(TShortBytes(bytes.substr(queued, 255))))
        queued += std::min<size_t>(255, bytes.size() - queued);
    EXPECT_GT(queued, 0u);
    EXPECT_LT(queued, 600u);
    SleepMs(100);
    EXPECT_EQ(Link.ConnState.load(), kConnOpen);
    EXPECT_EQ(Errors.PendingCode(), 0);
    EXPECT_NE(HeldFd(), -1);

    std::string got;
    std::thread reader([&] { got = Device.Receive(bytes.size(), 3000); });
    ASSERT_TRUE(Link.WithPort([](int Fd) { tcflow(Fd, TCOON); }));
    QueueAll(bytes.substr(queued));
    reader.join();
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes) << "every byte once, in order";
    EXPECT_EQ(Errors.PendingCode(), 0);
}

TEST_F(SerialPort, HangupLosesThePortAtTheLatestOnTheNextWrite)
{
    Open();
    const int fdsOpen = CountOpenFds();
    Device.Hangup();
    ASSERT_TRUE(Link.TxQueueStr("x"));

    ASSERT_TRUE(WaitUntil([&] { return Link.ConnState.load() == kConnClosed; }));
    const TErrorReport e = Errors.Take();
    // Kernels differ on a read of a hung-up terminal: some give end of file,
    // which leaves the write to find the loss, others fail the read itself.
    EXPECT_TRUE(e.ErrCode == kErrPortWrite || e.ErrCode == kErrPortRead) << e.ErrCode;
    EXPECT_EQ(e.ErrText, Device.SlavePath);
    EXPECT_EQ(e.ErrData[0], EIO);
    EXPECT_EQ(HeldFd(), -1);
    EXPECT_EQ(CountOpenFds(), fdsOpen - 2) << "the port and the master are closed";
    // The connection stays described until the GUI thread closes it.
    EXPECT_EQ(Link.ConnPort, Device.SlavePath);

    Link.ClosePort();
    EXPECT_EQ(Link.ConnPort, "");
    EXPECT_EQ(Link.ConnBaud, 0);
    EXPECT_EQ(Errors.PendingCode(), 0);
}

TEST_F(SerialPort, ReadErrorLosesThePort)
{
    Open();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The descriptor now refuses reads: a failure that is not "try later".
    ASSERT_TRUE(Link.WithPort([&](int Fd) { dup2(pipeFds[1], Fd); }));
    close(pipeFds[0]);
    close(pipeFds[1]);
    // The worker reads when the port is readable or when it is woken; a
    // device that fails reads says so by being readable (an error or a
    // hang-up), which a swapped descriptor cannot, so it is woken here.
    Link.WakeWorker();

    ASSERT_TRUE(WaitUntil([&] { return Link.ConnState.load() == kConnClosed; }));
    const TErrorReport e = Errors.Take();
    EXPECT_EQ(e.ErrCode, 24);
    EXPECT_EQ(e.ErrText, Device.SlavePath);
    EXPECT_EQ(e.ErrData[0], EBADF);
    EXPECT_EQ(HeldFd(), -1);
}

TEST_F(SerialPort, ReopenAfterALostPortUsesTheNewPortOnly)
{
    Open();
    Link.ConnPort = "/dev/ttyOld";  // the GUI side's text is never posted
    Device.Hangup();
    ASSERT_TRUE(Link.TxQueueStr("x"));
    ASSERT_TRUE(WaitUntil([&] { return Link.ConnState.load() == kConnClosed; }));
    EXPECT_EQ(Errors.Take().ErrText, Device.SlavePath);

    TPtyDevice second;
    ASSERT_TRUE(second.Ok());
    Link.OpenPort(second.SlavePath, 9600, 8, 0, 1);
    ASSERT_EQ(Link.ConnState.load(), kConnOpen);
    ASSERT_TRUE(second.Send("hi"));
    EXPECT_EQ(TakeReceived(2), "hi");
    // A byte the lost port did not take stays queued for the next one.
    ASSERT_TRUE(Link.TxQueueStr("yo"));
    EXPECT_EQ(second.Receive(3), "xyo");
    EXPECT_EQ(Errors.PendingCode(), 0);
}

TEST_F(SerialPort, OpenClosesADescriptorStillHeld)
{
    // A descriptor left behind with the port marked closed, as a worker that
    // lost the port between two checks would leave it.
    const int stale = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(stale, 0);
    {
        std::lock_guard lock(Link.PortLock);
        Link.SerialFd = stale;
    }
    Open();
    ASSERT_EQ(Link.ConnState.load(), kConnOpen);
    EXPECT_EQ(fcntl(stale, F_GETFD), -1) << "the old descriptor was closed";
    EXPECT_NE(HeldFd(), -1);
}

TEST_F(SerialPort, OpenWhileOpenClosesTheOldPortFirst)
{
    Open();
    const int fdsOpen = CountOpenFds();
    TPtyDevice second;
    ASSERT_TRUE(second.Ok());
    Link.OpenPort(second.SlavePath, 19200, 8, 2, 1);
    ASSERT_EQ(Link.ConnState.load(), kConnOpen);
    EXPECT_EQ(CountOpenFds(), fdsOpen + 1) << "only the new master is added";
    EXPECT_EQ(Link.ConnPort, second.SlavePath);
    EXPECT_EQ(Link.ConnFormat, "8-E-1");
}

TEST_F(SerialPort, CloseWithoutAPortWaitsForTheWorkerAndClosesNothing)
{
    Link.ClosePort();
    EXPECT_EQ(Link.SerialPassCountdown.load(), 0) << "the handshake completed";
    EXPECT_EQ(HeldFd(), -1);
    EXPECT_FALSE(Link.WithPort([](int) {}));
}

TEST_F(SerialPort, PauseHandshakeStopsTheWorkerUntilResumed)
{
    Open();
    Link.SerialPause.store(true);
    ASSERT_TRUE(Link.PassHandshake());
    const TTick beat = Link.SerialHeartbeat.load();
    ASSERT_TRUE(Device.Send("abc"));
    SleepMs(80);
    EXPECT_EQ(Link.SerialHeartbeat.load(), beat);
    EXPECT_TRUE(Link.RxRing.IsEmpty()) << "a paused worker leaves the rings alone";

    Link.SerialPause.store(false);
    EXPECT_EQ(TakeReceived(3), "abc");
    EXPECT_NE(Link.SerialHeartbeat.load(), beat);
}

TEST_F(SerialPort, TxDiscardDropsWhatWaitsEvenWhileTheDeviceIsStopped)
{
    Open();
    ASSERT_TRUE(Link.WithPort([](int Fd) { tcflow(Fd, TCOOFF); }));
    ASSERT_TRUE(Link.TxQueueStr("dropped"));
    SleepMs(50);
    Link.RequestTxDiscard();
    ASSERT_TRUE(Link.TxQueueStr("kept"));
    ASSERT_TRUE(Link.WithPort([](int Fd) { tcflow(Fd, TCOON); }));
    EXPECT_EQ(Device.Receive(4), "kept");
    EXPECT_EQ(Device.Receive(1, 100), "");
}

TEST_F(SerialPort, TxDiscardIsCarriedOutWhileThePortIsClosed)
{
    ASSERT_TRUE(Link.TxQueueStr("stale bytes"));
    Link.RequestTxDiscard();
    EXPECT_TRUE(WaitUntil([&] { return Link.TxRing.IsEmpty(); }));
}

class SerialPortDump : public SerialPort {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(Pipe, O_CLOEXEC | O_NONBLOCK), 0);
        DumpFd = Pipe[1];
        SerialPort::SetUp();
    }
    void TearDown() override
    {
        SerialPort::TearDown();
        for (int fd : Pipe)
            if (fd >= 0)
                close(fd);
    }
    bool Dumped(const std::string& Text)
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(Pipe[0], buf, sizeof buf)) > 0)
            DumpSoFar.append(buf, static_cast<size_t>(n));
        return DumpSoFar.find(Text) != std::string::npos;
    }
    int Pipe[2] = {-1, -1};
    std::string DumpSoFar;
};

TEST_F(SerialPortDump, FullRingDropsBytesButStillCountsLineFeedsAndDumps)
{
    Open();
    Link.SerialPause.store(true);
    ASSERT_TRUE(Link.PassHandshake());
    Link.RxRing.Tail.store(0);
    Link.RxRing.Head.store(kRxRingSize - 1);
    Link.PasteLines.store(2);
    Link.DiagMode.store(1);
    ASSERT_TRUE(Device.Send("a\nb\nc\n"));
    Link.SerialPause.store(false);

    ASSERT_TRUE(WaitUntil([&] { return Dumped("\na<LF>b<LF>c<LF>\n\n"); }));
    // Let the pass that dumped the chunk finish storing it.
    Link.SerialPause.store(true);
    ASSERT_TRUE(Link.PassHandshake());
    EXPECT_EQ(Link.PasteLines.load(), 0) << "two answered, the third leaves it at 0";
    EXPECT_EQ(Link.RxRing.Head.load(), kRxRingSize - 1);
    EXPECT_EQ(Link.RxRing.Data[kRxRingSize - 2], 0);
}

// A worker held up between reading a chunk and storing it (here by a full,
// blocking dump output) drops the chunk when the ring was emptied meanwhile.
TEST_F(SerialPortDump, ChunkReadBeforeADiscardIsDropped)
{
    fcntl(Pipe[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (write(Pipe[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(Pipe[1], F_SETFL, 0);
    Open();
    Link.DiagMode.store(1);
    Link.LastRxTick.store(0);
    ASSERT_TRUE(Device.Send("held"));
    ASSERT_TRUE(WaitUntil([&] { return Link.LastRxTick.load() != 0; }));
    Link.DiscardRx();
    Link.DiagMode.store(0);
    ASSERT_TRUE(WaitUntil([&] { return Dumped("held"); }));
    ASSERT_TRUE(Device.Send("next"));
    EXPECT_EQ(TakeReceived(4), "next");
}

TEST_F(SerialPortDump, ClosedDumpOutputDoesNotStopTheWorker)
{
    IgnoreSigpipe();
    close(Pipe[0]);
    Pipe[0] = -1;
    Open();
    Link.DiagMode.store(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Device.Send("ping"));
        EXPECT_EQ(TakeReceived(4), "ping");
    }
    EXPECT_EQ(Link.ConnState.load(), kConnOpen);
}

} // namespace
