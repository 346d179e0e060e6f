#pragma once
// The serial worker: the thread that moves bytes between the open port and
// the two rings of a TSerialLink, in passes.
//
// Between passes it blocks in poll() on the port and on the link's wake-up
// descriptor, which queueing, the handshake, opening and the discards
// signal: a queued byte leaves at once, and a quiet line costs no wake-ups.
// While bytes keep arriving it reads at most once per 16 ms, so a stream is
// taken in batches, unless a reader on the GUI thread waits for bytes.
//
// It is the producer of RxRing and the consumer of TxRing, stamps
// SerialHeartbeat at the start of every pass (and marks SerialWaiting while
// it waits for work), serves the pass handshake and, when it loses the port,
// closes it and posts code 24 (read) or 25 (write).

#include "serial/serial_link.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

class TSerialThread {
public:
    // Starts the thread at once. DumpFd receives the receive dump of
    // diagnostics mode 1 (standard output in the program).
    explicit TSerialThread(TSerialLink& Link, int DumpFd = STDOUT_FILENO);
    ~TSerialThread();
    TSerialThread(const TSerialThread&) = delete;
    TSerialThread& operator=(const TSerialThread&) = delete;

    // False when the thread could not be created.
    bool Started() const { return Joinable; }
    // Ends the loop after the current pass and joins the thread; safe to
    // call more than once.
    void Stop();

private:
    // How the last write phase ended.
    enum class TWriteEnd { Idle, Blocked, WindowClosed };
    // What the wait that ends a pass saw.
    struct TWaitResult {
        bool PortReadable = false;
        bool PortWritable = false;
    };

    void Execute();
    // Returns the number of bytes read.
    int ReadPhase(TTick& T, TTick Start);
    TWriteEnd WritePhase(TTick& T);
    TWaitResult WaitForWork(TWriteEnd LastWrite);
    // One read or write of at most one chunk under PortLock. A failure that
    // means the port is gone closes it in the same hold and returns -1 with
    // the error number and device path in LostErrno and LostPath.
    int ReadChunk();
    int WriteChunk(int Count);
    // Under PortLock, after a failed call: 0 for a transient failure, else
    // closes the port and returns -1.
    int FailedCall(int Err);
    // Stores the chunk in RxRing unless a discard came after the read.
    void StoreReceived(int Count, uint32_t DiscardsBeforeRead);

    TSerialLink& Link;
    const int DumpFd;
    std::atomic<bool> StopFlag{false};
    pthread_t Thread{};
    bool Joinable = false;

    static constexpr int kChunk = 250;  // bytes per read or write call
    uint8_t ReadBuf[kChunk]{};
    uint8_t WriteBuf[kChunk]{};
    int LostErrno = 0;
    std::string LostPath;
    // No read before this tick: a stream is read in batches. Firm: the port
    // said it was readable but gave nothing (a hung-up line), so even a
    // waiting reader does not lift the hold.
    TTick ReadNotBefore = 0;
    bool ReadHoldFirm = false;
    // The port said it was writable but took nothing: writes wait a pass.
    bool WriteHoldFirm = false;
};

// The receive dump of one chunk: a header line with the local time of day and
// the byte count, the bytes on one line (printable as themselves, the common
// controls by name, anything else as <hex>), then an empty line. A failed
// write is ignored so that a closed standard output never stops the worker.
void DumpRxToConsole(int Fd, const uint8_t* S, int Count);

// Writes to a closed pipe or socket must fail with EPIPE rather than end the
// process; main calls this before any thread starts.
void IgnoreSigpipe();
