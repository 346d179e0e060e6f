#include "serial/serial_worker.h"

#include "common/worker_thread.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

// Passes start every 20 ms while they are short; each phase gets about
// 10 ms, and the worker always sleeps at least 10 ms so the GUI thread's
// handshake and the port's other users get their turn.
constexpr int64_t kPassMs = 20;
constexpr int64_t kPhaseMs = 10;
constexpr int64_t kMinSleepMs = 10;
constexpr size_t kStackSize = 4u << 20;

constexpr int32_t kCodeReadFailed = 24;
constexpr int32_t kCodeWriteFailed = 25;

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
    if (Joinable) {
        pthread_join(Thread, nullptr);
        Joinable = false;
    }
}

void TSerialThread::Execute()
{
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
        if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen)
            ReadPhase(t, start);
        WritePhase(t);

        const int64_t elapsed = static_cast<int64_t>(t - start);
        if (Link.ConnState.load(std::memory_order_acquire) == kConnOpen)
            SleepMs(std::max(kPassMs - elapsed, kMinSleepMs));
        else
            SleepMs(kPassMs);
        CountDown(Link.SerialPassCountdown);
    }
}

void TSerialThread::ReadPhase(TTick& T, TTick Start)
{
    const TTick limit = Start + kPhaseMs;
    int n;
    do {
        Link.SerialInRead.store(true);
        Link.SerialStage.store(StageRead);
        const uint32_t discards = Link.RxDiscards.load();
        n = ReadChunk();
        Link.SerialStage.store(StageIdle);
        if (n > 0) {
            Link.LastRxTick.store(NowTick());
            // The dump shows a chunk before its bytes reach the ring, so it
            // shows them even when the ring has no room.
            if (Link.DiagMode.load() == 1)
                DumpRxToConsole(DumpFd, ReadBuf, n);
            StoreReceived(n, discards);
        } else if (n < 0) {
            Link.Errors.Post(kCodeReadFailed, LostPath, {LostErrno, 0, 0, 0});
        }
        T = NowTick();
        Link.SerialInRead.store(false);
    } while (n > 0 && T <= limit && Link.ConnState.load(std::memory_order_acquire) == kConnOpen);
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
}

void TSerialThread::WritePhase(TTick& T)
{
    // A discard may come while the port is closed; carry it out now so the
    // dropped bytes do not count as backlog.
    Link.ApplyTxDiscard();
    const TTick limit = T + kPhaseMs;
    TTxRing& ring = Link.TxRing;
    while (Link.ConnState.load(std::memory_order_acquire) == kConnOpen && !ring.IsEmpty() && T < limit) {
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
            Link.Errors.Post(kCodeWriteFailed, LostPath, {LostErrno, 0, 0, 0});
        }
        T = NowTick();
        Link.SerialInWrite.store(false);
        // Nothing taken: the device's queue is full; try again next pass
        // rather than spin for the rest of the window.
        if (n <= 0)
            break;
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
