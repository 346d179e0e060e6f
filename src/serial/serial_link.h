#pragma once
// The serial link: the two byte rings, the open port and the state the GUI
// thread shares with the serial worker (serial_worker.h).
//
// Threads: the GUI thread calls every operation here; the worker reads and
// writes the fields marked "worker". The rings need no lock; PortLock guards
// SerialFd for every read, write, close and device control on it.

#include "common/byte_ring.h"
#include "common/error_mailbox.h"
#include "common/port_settings.h"
#include "common/port_state.h"
#include "common/short_bytes.h"
#include "common/tick.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The GUI thread's event loop, as the timed readers wait with it.
class TEventPump {
public:
    virtual ~TEventPump() = default;
    // Processes the pending events, blocking up to WaitMs for one to come
    // when none is pending (0: no blocking).
    virtual void ProcessEvents(int64_t WaitMs) = 0;
};

class TSerialLink {
public:
    // Pump: the event loop GetRxByte and WaitForByte keep turning while they
    // wait. Bytes published while a reader waits signal RxWakeFd, which the
    // program's event loop watches, so a wait ends when they arrive. Without
    // a Pump (nullptr) the link blocks on RxWakeFd itself. Clock: the
    // millisecond clock of the time-outs (the pass handshake always uses
    // real time). Both must outlive the link.
    explicit TSerialLink(TErrorMailbox& Errors, TEventPump* Pump = nullptr, const TClock& Clock = TClock::Real());
    ~TSerialLink();
    TSerialLink(const TSerialLink&) = delete;
    TSerialLink& operator=(const TSerialLink&) = delete;

    // --- timed access to the rings (GUI thread)
    bool TxQueueStr(const TShortBytes& S);
    bool GetRxByte(uint8_t& B, int64_t TimeoutMs);
    bool WaitForByte(uint8_t B, int64_t TimeoutMs);
    // Empties RxRing from its consumer's side: Tail := Head. A chunk the
    // worker read before this call and has not yet stored is dropped too
    // (RxDiscards), so a worker that was stuck with one in hand cannot slip it
    // in behind the new Tail.
    void DiscardRx();
    // Asks the worker, the consumer of TxRing, to drop every byte queued so
    // far; it does so in its next pass, before it copies another chunk, so a
    // write under way is never undercut. Bytes queued after this call are
    // kept.
    void RequestTxDiscard();
    // Worker side of RequestTxDiscard: moves Tail to the requested mark
    // unless the bytes up to it were sent already.
    void ApplyTxDiscard();

    // --- port (GUI thread)
    void OpenPort(const std::string& Device, int32_t Baud, int32_t DataBits, int32_t Parity, int32_t StopBits);
    void ClosePort();
    // The pass handshake: after changing ConnState or SerialPause, wait at
    // most 300 ms for the worker to finish three passes. True when it did.
    bool PassHandshake();

    // --- wake-ups
    // Wakes the worker from its wait: queueing, the handshake, opening and
    // the discards call it. Any thread.
    void WakeWorker();
    // Worker side, once WorkerWakeFd is readable: empties it and clears the
    // pending flag; true when a wake-up was pending.
    bool TakeWorkerWake();
    int WorkerWakeFd() const { return WorkerWakeFdValue; }
    // The GUI thread asks to be told, through RxWakeFd, when the worker next
    // publishes received bytes (or loses the port). The caller looks at
    // RxRing after arming, as bytes stored just before are not signalled.
    void ArmRxWake();
    // Forgets an armed wish and empties RxWakeFd.
    void DisarmRxWake();
    // Worker side, after publishing bytes: signals RxWakeFd once per arming.
    void SignalRxWake();
    // Worker side, after losing the port: signals RxWakeFd in any case.
    void SignalRxWakeAlways();
    int RxWakeFd() const { return RxWakeFdValue; }

    // The tick the stuck-worker check measures from: the start of the
    // worker's current pass, or now while the worker waits for work (a
    // worker blocked in its wait is not stuck; one held in a pass or a port
    // call is).
    TTick HeartbeatTick() const;

    // Runs Action(fd) under PortLock when a port is open (the device
    // controls of device_control.h); false when no descriptor is held.
    bool WithPort(const std::function<void(int Fd)>& Action);

    TErrorMailbox& Errors;

    // --- shared with the worker
    TRxRing RxRing;                          // worker produces, GUI consumes
    TTxRing TxRing;                          // GUI produces, worker consumes
    std::atomic<int32_t> TxDiscardHead{-1};  // -1 = no discard requested
    std::atomic<uint32_t> RxDiscards{0};     // raised by every DiscardRx

    std::atomic<int32_t> ConnState{kConnClosed};  // release on store, acquire on load
    std::mutex PortLock;
    int SerialFd = -1;           // under PortLock
    std::string SerialFdPath;    // the device path of SerialFd, under PortLock

    std::atomic<int32_t> SerialStage{StageIdle};
    std::atomic<bool> SerialPause{false};
    std::atomic<int32_t> SerialPassCountdown{0};
    std::atomic<TTick> SerialHeartbeat{0};
    std::atomic<bool> SerialInRead{false};
    std::atomic<bool> SerialInWrite{false};
    std::atomic<TTick> LastRxTick{0};
    std::atomic<TTick> LastTxTick{0};
    std::atomic<int32_t> PasteLines{0};  // CRs of a line-mode paste not yet answered by LF
    std::atomic<int32_t> DiagMode{0};    // 1: dump received chunks to standard output
    std::atomic<bool> SerialWaiting{false};  // the worker waits for work (set around its poll)
    // The worker holds back a read to batch a stream; an armed reader wants
    // the bytes now, so arming wakes it.
    std::atomic<bool> SerialReadsHeld{false};
    std::atomic<bool> RxWakeWanted{false};
    std::atomic<bool> WorkerWakePending{false};

    // --- GUI thread only
    std::string ConnPort;          // the open connection
    int32_t ConnBaud = 0;
    TLineFormat ConnFormat = kDefaultLineFormat;
    std::string LastPort;          // the last successful connection (persisted)
    int32_t LastBaud = 0;
    TLineFormat LastFormat = kDefaultLineFormat;
    TTick ConnTick = 0;
    bool Hold = false;             // the screen is held: the pump takes nothing

private:
    // One wait on RxRing of at most WaitMs: processes the pending events and
    // blocks until bytes arrive, an event comes or the time is up.
    void WaitRx(int64_t WaitMs);
    uint8_t TakeRxByte();
    // Closes what was opened and posts Code with the device path; ErrData
    // carries the system error number and the device node's group id (-1
    // when the node cannot be examined).
    void FailOpen(TErrorCode Code, const std::string& Device, int Errno);

    TEventPump* const Pump;
    const TClock& Clock;
    int WorkerWakeFdValue = -1;  // eventfd: the GUI thread signals, the worker waits
    int RxWakeFdValue = -1;      // eventfd: the worker signals, the GUI thread waits
};
