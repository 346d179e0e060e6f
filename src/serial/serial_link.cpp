#include "serial/serial_link.h"

#include "serial/port_attributes.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace {

// A string waits until fewer than its length plus this many bytes are
// unsent, so at most 525 bytes ever wait and TxRing can never fill.
constexpr int kTxAdmitSlack = 16;
constexpr int64_t kTxRetryMs = 20;
constexpr int64_t kTxGiveUpMs = 200;
// Three worker passes take 40 to 60 ms; a worker that needs longer is stuck
// and the GUI thread goes on without it.
constexpr int32_t kHandshakePasses = 3;
constexpr int64_t kHandshakeTimeoutMs = 300;
void Signal(int Fd)
{
    if (Fd >= 0)
        eventfd_write(Fd, 1);
}

} // namespace

TSerialLink::TSerialLink(TErrorMailbox& Errors, TEventPump* Pump, const TClock& Clock)
    : Errors(Errors), Pump(Pump), Clock(Clock)
{
    // Without them the worker and the timed readers cannot block; they then
    // fall back to short waits (see the worker's loop).
    WorkerWakeFdValue = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    RxWakeFdValue = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TSerialLink::~TSerialLink()
{
    {
        std::lock_guard lock(PortLock);
        if (SerialFd >= 0)
            close(SerialFd);
        SerialFd = -1;
    }
    for (int fd : {WorkerWakeFdValue, RxWakeFdValue})
        if (fd >= 0)
            close(fd);
}

// ---------------------------------------------------------------- wake-ups

void TSerialLink::WakeWorker()
{
    // One signal per wake-up the worker has not yet taken: a burst of
    // queued strings costs one system call.
    if (!WorkerWakePending.exchange(true))
        Signal(WorkerWakeFdValue);
}

bool TSerialLink::TakeWorkerWake()
{
    // The descriptor is emptied before the flag is cleared, never after: a
    // WakeWorker between the two would find the flag clear and signal, and
    // the read would then swallow that signal while the flag stays set, so
    // no later WakeWorker would signal again and the worker would sleep in
    // its poll for good (Stop included). In this order a signal that comes
    // after the read stays readable and at worst wakes the worker once more.
    eventfd_t count;
    if (WorkerWakeFdValue >= 0)
        eventfd_read(WorkerWakeFdValue, &count);
    // An exchange, not a store: it reads the flag the waker set and so sees
    // everything the waker published before it.
    return WorkerWakePending.exchange(false);
}

void TSerialLink::ArmRxWake()
{
    RxWakeWanted.store(true);
    // A worker holding back a read to batch a stream reads at once for a
    // reader that waits.
    if (SerialReadsHeld.load())
        WakeWorker();
}

void TSerialLink::DisarmRxWake()
{
    RxWakeWanted.store(false);
    eventfd_t count;
    if (RxWakeFdValue >= 0)
        eventfd_read(RxWakeFdValue, &count);
}

void TSerialLink::SignalRxWake()
{
    // Between the worker's publishing of Head and its look at the wish, as
    // the GUI thread arms the wish before it looks at Head: one of the two
    // sees the other's store.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (RxWakeWanted.load() && RxWakeWanted.exchange(false))
        Signal(RxWakeFdValue);
}

void TSerialLink::SignalRxWakeAlways()
{
    RxWakeWanted.store(false);
    Signal(RxWakeFdValue);
}

TTick TSerialLink::HeartbeatTick() const
{
    // The worker stamps the heartbeat before it clears Waiting.
    if (SerialWaiting.load())
        return NowTick();
    return SerialHeartbeat.load();
}

// ---------------------------------------------------------------- rings

bool TSerialLink::TxQueueStr(const TShortBytes& S)
{
    const TShortBytes copy = S;
    const TTick start = Clock.Now();
    while (copy.Length() + kTxAdmitSlack <= TxRing.Waiting()) {
        Clock.SleepMs(kTxRetryMs);
        if (Clock.ElapsedMs(start) > kTxGiveUpMs)
            return false;
    }
    int32_t pos = TxRing.Head.load(std::memory_order_relaxed);
    for (uint8_t b : copy) {
        TxRing.Data[pos] = b;
        pos = TTxRing::Next(pos);
    }
    TxRing.Head.store(pos, std::memory_order_release);
    WakeWorker();
    return true;
}

void TSerialLink::WaitRx(int64_t WaitMs)
{
    ArmRxWake();
    // Bytes published before the wish was armed raise no signal.
    if (!RxRing.IsEmpty())
        WaitMs = 0;
    if (Pump) {
        Pump->ProcessEvents(WaitMs);
    } else if (WaitMs > 0) {
        Clock.WaitReadable(RxWakeFdValue, WaitMs);
        DisarmRxWake();
    }
}

uint8_t TSerialLink::TakeRxByte()
{
    const int32_t tail = RxRing.Tail.load(std::memory_order_relaxed);
    const uint8_t b = RxRing.Data[tail];
    RxRing.Tail.store(TRxRing::Next(tail), std::memory_order_release);
    return b;
}

bool TSerialLink::GetRxByte(uint8_t& B, int64_t TimeoutMs)
{
    B = 0;
    const TTick start = Clock.Now();
    if (TimeoutMs != 0) {
        // Gives up once more than TimeoutMs have passed.
        while (RxRing.IsEmpty()) {
            const int64_t left = TimeoutMs + 1 - Clock.ElapsedMs(start);
            if (left <= 0)
                break;
            WaitRx(left);
        }
    }
    if (RxRing.IsEmpty())
        return false;
    B = TakeRxByte();
    return true;
}

bool TSerialLink::WaitForByte(uint8_t B, int64_t TimeoutMs)
{
    const TTick start = Clock.Now();
    for (;;) {
        if (RxRing.IsEmpty()) {
            const int64_t left = TimeoutMs + 1 - Clock.ElapsedMs(start);
            if (left > 0)
                WaitRx(left);
        } else if (Pump) {
            Pump->ProcessEvents(0); // the pending events, between bytes
        }
        // Once the time-out is seen no further byte is taken: what waits
        // stays for the next reader.
        if (Clock.ElapsedMs(start) > TimeoutMs)
            return false;
        if (!RxRing.IsEmpty() && TakeRxByte() == B)
            return true;
    }
}

void TSerialLink::DiscardRx()
{
    // Counted before Tail moves: the worker compares the count it saw before
    // its read with the one just before it publishes the chunk.
    RxDiscards.fetch_add(1);
    RxRing.Tail.store(RxRing.Head.load(std::memory_order_acquire), std::memory_order_release);
}

void TSerialLink::RequestTxDiscard()
{
    TxDiscardHead.store(TxRing.Head.load(std::memory_order_relaxed), std::memory_order_release);
    WakeWorker();
}

void TSerialLink::ApplyTxDiscard()
{
    const int32_t mark = TxDiscardHead.exchange(-1, std::memory_order_acq_rel);
    if (mark < 0)
        return;
    const int32_t tail = TxRing.Tail.load(std::memory_order_relaxed);
    const int32_t head = TxRing.Head.load(std::memory_order_acquire);
    auto distance = [](int32_t From, int32_t To) { return To >= From ? To - From : To - From + kTxRingSize; };
    // Bytes up to the mark that were already sent are gone; moving Tail back
    // to the mark would send the bytes after it twice.
    if (distance(tail, mark) <= distance(tail, head))
        TxRing.Tail.store(mark, std::memory_order_release);
}

// ---------------------------------------------------------------- port

bool TSerialLink::PassHandshake()
{
    // Busy on purpose: the GUI thread must not run handlers while the port
    // or the rings change hands. Real time, whatever clock the time-outs use.
    SerialPassCountdown.store(kHandshakePasses);
    WakeWorker();
    const TTick start = NowTick();
    while (SerialPassCountdown.load() != 0) {
        if (ElapsedMs(start) > kHandshakeTimeoutMs)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void TSerialLink::ClosePort()
{
    ConnState.store(kConnClosed, std::memory_order_release);
    PassHandshake();
    SerialStage.store(StageClose);
    {
        std::lock_guard lock(PortLock);
        if (SerialFd >= 0)
            close(SerialFd);
        SerialFd = -1;
        SerialFdPath.clear();
    }
    SerialStage.store(StageIdle);
    ConnPort.clear();
    ConnBaud = 0;
}

void TSerialLink::FailOpen(TErrorCode Code, const std::string& Device, int Errno)
{
    SerialStage.store(StageIdle);
    ClosePort();
    // The system's reason, and the group that owns the device node, so the
    // message can say why and what the user may do about it.
    struct stat node {};
    const int32_t group = ::stat(Device.c_str(), &node) == 0 ? static_cast<int32_t>(node.st_gid) : -1;
    Errors.Post(Code, Device, {Errno, group, 0, 0});
}

void TSerialLink::OpenPort(const std::string& Device, int32_t Baud, int32_t DataBits, int32_t Parity,
                           int32_t StopBits)
{
    if (ConnState.exchange(kConnClosed, std::memory_order_acq_rel) == kConnOpen)
        ClosePort();

    SerialStage.store(StageOpen);
    const int fd = open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openErrno = errno;
    SerialStage.store(StageIdle);
    if (fd < 0) {
        FailOpen(kErrPortOpen, Device, openErrno);
        return;
    }
    {
        // A descriptor the worker has not yet given up must not leak.
        std::lock_guard lock(PortLock);
        if (SerialFd >= 0)
            close(SerialFd);
        SerialFd = fd;
        SerialFdPath = Device;
    }

    // TIOCEXCL only stops later openers that are not root, and whoever had
    // the port open before keeps it. Serial programs also take an advisory
    // lock on the device: one held by another process means the port is in
    // use and opening it fails, as for a missing node, instead of sharing
    // the device's bytes. Where locks are not supported the port still works.
    SerialStage.store(StageDeviceControl);
    ioctl(fd, TIOCEXCL);
    int locked;
    do
        locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    const bool inUse = locked != 0 && errno == EWOULDBLOCK;
    SerialStage.store(StageIdle);
    if (inUse) {
        FailOpen(kErrPortOpen, Device, EBUSY);
        return;
    }

    const termios attributes = MakeRawAttributes(Baud, DataBits, Parity, StopBits);

    SerialStage.store(StageFlush);
    const bool flushed = tcflush(fd, TCIOFLUSH) == 0;
    const int flushErrno = errno;
    SerialStage.store(StageIdle);
    if (!flushed) {
        FailOpen(kErrPortFlush, Device, flushErrno);
        return;
    }

    SerialStage.store(StageSetAttributes);
    const bool configured = tcsetattr(fd, TCSANOW, &attributes) == 0;
    const int setErrno = errno;
    SerialStage.store(StageIdle);
    if (!configured) {
        FailOpen(kErrPortConfigure, Device, setErrno);
        return;
    }

    const TTick now = NowTick();
    LastRxTick.store(now);
    LastTxTick.store(now);
    ConnTick = now;
    ConnPort = Device;
    ConnBaud = Baud;
    ConnFormat = MakeLineFormat(DataBits, Parity, StopBits);
    LastPort = Device;
    LastBaud = Baud;
    LastFormat = ConnFormat;
    ConnState.store(kConnOpen, std::memory_order_release);
    WakeWorker(); // it waits on the new port from now on
    Hold = false;
}

bool TSerialLink::WithPort(const std::function<void(int Fd)>& Action)
{
    std::lock_guard lock(PortLock);
    if (SerialFd < 0)
        return false;
    Action(SerialFd);
    return true;
}
