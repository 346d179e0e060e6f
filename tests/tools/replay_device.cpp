// Device mode of kolvane-replay: a live serial device through the program's
// own serial link, worker and receive pump.

#include "replay_road.h"

#include "serial/serial_worker.h"
#include "window/receive_pump.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int kPumpTickMs = 15; // the main loop's interval

struct TFormatArgs {
    int32_t DataBits;
    int32_t Parity; // 0 N, 1 O, 2 E
    int32_t StopBits;
};

// "8-N-1": data bits 5..8, parity N, O or E, stop bits 1 or 2.
std::optional<TFormatArgs> ParseFormat(const std::string& Format)
{
    if (Format.size() != 5 || Format[1] != '-' || Format[3] != '-')
        return std::nullopt;
    const std::string parities = "NOE";
    const size_t parity = parities.find(Format[2]);
    if (Format[0] < '5' || Format[0] > '8' || parity == std::string::npos || (Format[4] != '1' && Format[4] != '2'))
        return std::nullopt;
    return TFormatArgs{Format[0] - '0', static_cast<int32_t>(parity), Format[4] - '0'};
}

} // namespace

bool TReplayRoad::RunDevice(const TReplayOptions& Options, std::string& Error)
{
    const auto format = ParseFormat(Options.Format);
    if (!format) {
        Error = "--format wants D-P-S such as 8-N-1, got " + Options.Format;
        return false;
    }
    TSerialThread worker(Link);
    if (!worker.Started()) {
        Error = "cannot start the serial worker";
        return false;
    }
    Link.OpenPort(Options.Device, Options.Baud, format->DataBits, format->Parity, format->StopBits);
    if (Link.ConnState.load() != kConnOpen) {
        Error = "cannot open " + Options.Device + " (error " + std::to_string(Errors.Take().ErrCode) + ")";
        return false;
    }

    // The worker takes what is queued off the transmit ring; what the engine
    // queued is read behind the ring's head, which only this thread moves.
    int32_t seen = Link.TxRing.Head.load(std::memory_order_relaxed);
    QTimer tick;
    tick.setInterval(kPumpTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        PumpReceived(Link, Term, NowTick());
        const int32_t head = Link.TxRing.Head.load(std::memory_order_relaxed);
        for (; seen != head; seen = TTxRing::Next(seen))
            Sent += static_cast<char>(Link.TxRing.Data[seen]);
    });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(Options.Ms, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();

    // Give the worker a pass to send the last replies before the port closes.
    QEventLoop drain;
    QTimer::singleShot(2 * kPumpTickMs + 10, &drain, &QEventLoop::quit);
    drain.exec();
    Link.ClosePort();
    worker.Stop();
    // A device that went away still leaves a screen worth reporting.
    if (const TErrorReport lost = Errors.Take(); lost.ErrCode != 0)
        std::fprintf(stderr, "kolvane-replay: the link to %s failed (error %d)\n", Options.Device.c_str(),
                     lost.ErrCode);
    return true;
}
