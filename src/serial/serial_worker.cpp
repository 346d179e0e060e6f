#include "serial/serial_worker.h"

#include "common/worker_thread.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <poll.h>

namespace {

// Each phase gets about 10 ms. A stream is read at most once per pass
// time, so a fast line costs about 60 wake-ups a second, not one per piece
// the device delivers; paused, the worker looks at the countdown every pass
// time. The pass is a little shorter than a frame of a 60 Hz screen, so
// that the window has new bytes for every frame it shows while a stream
// comes in.
constexpr int64_t kPassMs = 16;
constexpr int64_t kPhaseMs = 10;
constexpr size_t kStackSize = 4u << 20;

// A full output queue or an interrupted call moves nothing but loses
// nothing: the bytes stay queued and the next pass tries again.
bool IsTransient(int Err)
{
    return Err == EAGAIN || Err == EWOULDBLOCK || Err == EINTR;
}

// Lowers Counter by one unless it is 0, without losing a value the other
// thread stores at the same moment.
void CountDown(std::atomic<int32_t>& Counter)
{
    int32_t v = Counter.load();
    while (v != 0 && !Counter.compare_exchange_weak(v, v - 1)) {
    }
}

void WriteAll(int Fd, const char* P, size_t Len)
{
    while (Len > 0) {
        const ssize_t n = write(Fd, P, Len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        P += n;
        Len -= static_cast<size_t>(n);
    }
}

} // namespace

void IgnoreSigpipe()
{
    signal(SIGPIPE, SIG_IGN);
}

void DumpRxToConsole(int Fd, const uint8_t* S, int Count)
{
    // Room for the header and 250 bytes at five characters each.
    char text[64 + 5 * 256 + 4];
    size_t len = 0;

    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    len += static_cast<size_t>(std::snprintf(text, 64, "%.2dh %.2dm %.2ds %.3dms   %d bytes\n", local.tm_hour,
                                             local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000),
                                             Count));

    auto flush = [&] {
        WriteAll(Fd, text, len);
        len = 0;
    };
    auto put = [&](const char* P) {
        while (*P)
            text[len++] = *P++;
    };
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < Count; ++i) {
        if (len > sizeof text - 8)
            flush();
        const uint8_t b = S[i];
        switch (b) {
        case 7: put("<BEL>"); break;
        case 8: put("<BS>"); break;
        case 9: put("<TAB>"); break;
        case 10: put("<LF>"); break;
        case 13: put("<CR>"); break;
        case 27: put("<ESC>"); break;
        case 127: put("<DEL>"); break;
        default:
            if (b >= 32 && b <= 126) {
                text[len++] = static_cast<char>(b);
            } else {
                text[len++] = '<';
                text[len++] = kHex[b >> 4];
                text[len++] = kHex[b & 15];
                text[len++] = '>';
            }
        }
    }
    put("\n\n");
    flush();
}

TSerialThread::TSerialThread(TSerialLink& Link, int DumpFd) : Link(Link), DumpFd(DumpFd)
{
    Joinable = StartWorkerThread<TSerialThread, &TSerialThread::Execute>(Thread, kStackSize, this);
}

TSerialThread::~TSerialThread()
{
    Stop();
}

void TSerialThread::Stop()
{
    StopFlag.store(true);
    Link.WakeWorker();
    if (Joinable) {
        pthread_join(Thread, nullptr);
        Joinable = false;
    }
}

void TSerialThread::Execute()
{
    TWaitResult woke;
    while (!StopFlag.load()) {
        while (Link.SerialPause.load() && !StopFlag.load()) {
            SleepMs(kPassMs);
            CountDown(Link.SerialPassCountdown);
        }
        if (StopFlag.load())
            break;

        const TTick start = NowTick();
        Link.SerialHeartbeat.store(start);
        TTick t = start;  // always the pass's last clock reading
        if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen &&
            (start >= ReadNotBefore || (!ReadHoldFirm && Link.RxWakeWanted.load()))) {
            const int got = ReadPhase(t, start);
            if (got > 0 || woke.PortReadable) {
                ReadNotBefore = start + kPassMs;
                ReadHoldFirm = got == 0;
            }
        }
        const TWriteEnd written = WritePhase(t);
        WriteHoldFirm = written == TWriteEnd::Blocked && woke.PortWritable;
        CountDown(Link.SerialPassCountdown);
        // The handshake counts passes: they follow each other at once.
        if (Link.SerialPassCountdown.load() != 0) {
            woke = {};
            continue;
        }
        woke = WaitForWork(written);
    }
}

TSerialThread::TWaitResult TSerialThread::WaitForWork(TWriteEnd LastWrite)
{
    pollfd fds[2] = {{Link.WorkerWakeFd(), POLLIN, 0}, {-1, 0, 0}};
    int timeoutMs = -1;
    auto shorten = [&](int64_t Ms) {
        const int ms = static_cast<int>(std::clamp<int64_t>(Ms, 0, kPassMs));
        timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
    };
    bool held = false;
    if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen) {
        int fd;
        {
            std::lock_guard lock(Link.PortLock);
            fd = Link.SerialFd;
        }
        const TTick now = NowTick();
        short events = 0;
        held = now < ReadNotBefore && (ReadHoldFirm || !Link.RxWakeWanted.load());
        if (held)
            shorten(static_cast<int64_t>(ReadNotBefore - now));
        else
            events |= POLLIN;
        if (LastWrite == TWriteEnd::Blocked && !WriteHoldFirm)
            events |= POLLOUT;
        else if (LastWrite != TWriteEnd::Idle)
            shorten(LastWrite == TWriteEnd::Blocked ? kPassMs : 0);
        // A port asked for nothing stays out of the set: a hung-up line
        // would report itself at once, again and again.
        if (fd >= 0 && events != 0)
            fds[1] = {fd, events, 0};
    }
    // Without a wake-up descriptor nothing could end an endless wait.
    if (fds[0].fd < 0)
        shorten(kPassMs);

    Link.SerialReadsHeld.store(held);
    Link.SerialWaiting.store(true);
    // A reader armed after the look above wakes the worker through the
    // descriptor, as SerialReadsHeld is set by now.
    if (held && Link.RxWakeWanted.load() && !ReadHoldFirm)
        timeoutMs = 0;
    int n;
    do
        n = poll(fds, 2, timeoutMs);
    while (n < 0 && errno == EINTR && !StopFlag.load());
    // Stamped before the wait is over, so the stuck-worker check never sees
    // a stale heartbeat.
    Link.SerialHeartbeat.store(NowTick());
    Link.SerialWaiting.store(false);
    Link.SerialReadsHeld.store(false);

    TWaitResult result;
    if (n > 0) {
        if (fds[0].revents != 0)
            Link.TakeWorkerWake();
        result.PortReadable = (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        result.PortWritable = (fds[1].revents & POLLOUT) != 0;
    }
    return result;
}

int TSerialThread::ReadPhase(TTick& T, TTick Start)
{
    const TTick limit = Start + kPhaseMs;
    int total = 0;
    int n;
    do {
        Link.SerialInRead.store(true);
        Link.SerialStage.store(StageRead);
        const uint32_t discards = Link.RxDiscards.load();
        n = ReadChunk();
        Link.SerialStage.store(StageIdle);
        if (n > 0) {
            total += n;
            Link.LastRxTick.store(NowTick());
            // The dump shows a chunk before its bytes reach the ring, so it
            // shows them even when the ring has no room.
            if (Link.DiagMode.load() == 1)
                DumpRxToConsole(DumpFd, ReadBuf, n);
            StoreReceived(n, discards);
        } else if (n < 0) {
            Link.Errors.Post(kErrPortRead, LostPath, {LostErrno, 0, 0, 0});
            Link.SignalRxWakeAlways();
        }
        T = NowTick();
        Link.SerialInRead.store(false);
    } while (n > 0 && T <= limit && Link.ConnState.load(std::memory_order_acquire) == kConnOpen);
    return total;
}

void TSerialThread::StoreReceived(int Count, uint32_t DiscardsBeforeRead)
{
    TRxRing& ring = Link.RxRing;
    int32_t head = ring.Head.load(std::memory_order_relaxed);
    int32_t tail = ring.Tail.load(std::memory_order_acquire);
    for (int i = 0; i < Count; ++i) {
        const uint8_t b = ReadBuf[i];
        // A line feed answers a line of a paste even when the ring is full.
        if (b == 10)
            CountDown(Link.PasteLines);
        const int32_t next = TRxRing::Next(head);
        if (next == tail)
            tail = ring.Tail.load(std::memory_order_acquire);
        if (next == tail)
            continue;  // full: the byte is dropped
        ring.Data[head] = b;
        head = next;
    }
    // The GUI thread emptied the ring after this chunk was read, perhaps while
    // this pass was held up past its handshake (a full reset goes on after
    // 300 ms): the bytes belong before the discard and are dropped unshown.
    // The slots written above stay free, as Head does not move.
    if (Link.RxDiscards.load() != DiscardsBeforeRead)
        return;
    ring.Head.store(head, std::memory_order_release);
    Link.SignalRxWake();
}

TSerialThread::TWriteEnd TSerialThread::WritePhase(TTick& T)
{
    // A discard may come while the port is closed; carry it out now so the
    // dropped bytes do not count as backlog.
    Link.ApplyTxDiscard();
    const TTick limit = T + kPhaseMs;
    TTxRing& ring = Link.TxRing;
    for (;;) {
        if (Link.ConnState.load(std::memory_order_acquire) != kConnOpen || ring.IsEmpty())
            return TWriteEnd::Idle;
        if (T >= limit)
            return TWriteEnd::WindowClosed;
        Link.SerialInWrite.store(true);
        Link.ApplyTxDiscard();
        const int32_t tail = ring.Tail.load(std::memory_order_relaxed);
        const int32_t head = ring.Head.load(std::memory_order_acquire);
        int count = 0;
        for (int32_t pos = tail; pos != head && count < kChunk; pos = TTxRing::Next(pos))
            WriteBuf[count++] = ring.Data[pos];

        int n = 0;
        if (count > 0) {
            Link.SerialStage.store(StageWrite);
            n = WriteChunk(count);
            Link.SerialStage.store(StageIdle);
        }
        if (n > 0) {
            Link.LastTxTick.store(NowTick());
            // Bytes a short write did not take stay queued and go first next.
            ring.Tail.store((tail + n) % kTxRingSize, std::memory_order_release);
        } else if (n < 0) {
            Link.Errors.Post(kErrPortWrite, LostPath, {LostErrno, 0, 0, 0});
            Link.SignalRxWakeAlways();
        }
        T = NowTick();
        Link.SerialInWrite.store(false);
        // Nothing taken: the device's queue is full; wait until it has room
        // rather than spin for the rest of the window.
        if (n == 0)
            return TWriteEnd::Blocked;
        if (n < 0)
            return TWriteEnd::Idle;
    }
}

int TSerialThread::ReadChunk()
{
    std::lock_guard lock(Link.PortLock);
    // ConnState is checked again under the lock: a descriptor stored by
    // OpenPort is used only once the port has been published as open.
    if (Link.SerialFd < 0 || Link.ConnState.load(std::memory_order_acquire) != kConnOpen)
        return 0;
    const ssize_t n = read(Link.SerialFd, ReadBuf, kChunk);
    if (n >= 0)
        return static_cast<int>(n);
    return FailedCall(errno);
}

int TSerialThread::WriteChunk(int Count)
{
    std::lock_guard lock(Link.PortLock);
    if (Link.SerialFd < 0 || Link.ConnState.load(std::memory_order_acquire) != kConnOpen)
        return 0;
    const ssize_t n = write(Link.SerialFd, WriteBuf, static_cast<size_t>(Count));
    if (n >= 0)
        return static_cast<int>(n);
    return FailedCall(errno);
}

int TSerialThread::FailedCall(int Err)
{
    if (IsTransient(Err))
        return 0;
    LostErrno = Err;
    LostPath = Link.SerialFdPath;
    // Closed in the same hold as the failed call: OpenPort cannot store a new
    // descriptor in between, so the worker never closes someone else's port
    // and no descriptor is left behind.
    Link.SerialStage.store(StageClose);
    close(Link.SerialFd);
    Link.SerialFd = -1;
    Link.SerialFdPath.clear();
    Link.ConnState.store(kConnClosed, std::memory_order_release);
    return -1;
}
