/*
 * Runs device bytes through the engine as the program's receive path would, with no window.
 * Receive cuts the bytes into reads of the worker's size and can dump each one. Pump feeds each
 * read to the engine in runs. After every run, whatever the engine put on the transmit ring is
 * moved into Sent. Report and WritePictures then describe the state the engine ends in.
 */
#include "replay_road.h"

#include "serial/serial_worker.h"

#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// For example, 600 bytes are read as 250, 250 and 100.
constexpr size_t kReadBytes = 250; // the serial worker's largest read

} // namespace

// Link is given the error mailbox. Errors is declared before Link, so it is built first.
TReplayRoad::TReplayRoad(const TReplayOptions& Options) : Link(Errors)
{
    if (Options.Online)
        Link.ConnState.store(kConnOpen);
    if (Options.Paste) {
        Paste.Buf = " ";
        Paste.Len = 1;
        Paste.Pos = 1;
    }
    Link.DiagMode.store(Options.DiagMode);
    // Receive reads this copy to decide whether to dump each read.
    DiagMode = Options.DiagMode;
    Term.DimMode = Options.DimMode;
    QFont font(QString::fromStdString(Options.FontFamily));
    font.setPixelSize(Options.FontPixels);
    Term.SetScreenFont(font);
    Term.ResetTerminal(1);
    Term.Cursor.CursorMoved = false;
}

void TReplayRoad::Receive(std::string_view Bytes)
{
    for (size_t pos = 0; pos < Bytes.size(); pos += kReadBytes) {
        const std::string_view read = Bytes.substr(pos, kReadBytes);
        if (DiagMode == 1) {
            // Flushing first keeps stdio's buffered text ahead of the dump, because the dump
            // writes to descriptor 1 directly.
            std::fflush(stdout); // the dump writes to the descriptor itself
            DumpRxToConsole(1, reinterpret_cast<const uint8_t*>(read.data()), static_cast<int>(read.size()));
        }
        Pump(read);
    }
}

void TReplayRoad::Pump(std::string_view Bytes)
{
    TTerminalBatch batch(Term);
    const auto* bytes = reinterpret_cast<const uint8_t*>(Bytes.data());
    const auto count = static_cast<int32_t>(Bytes.size());
    for (int32_t pos = 0; pos < count;) {
        // FeedRun returns how many bytes it consumed. Collecting after each run keeps the replies
        // in the order the engine produced them.
        pos += Term.FeedRun(bytes + pos, count - pos, NowTick());
        CollectSent();
    }
}

void TReplayRoad::CollectSent()
{
    Link.ApplyTxDiscard();
    auto& ring = Link.TxRing;
    // Head is loaded with acquire, so the bytes written before it are visible. Storing Tail with
    // release hands the read slots back to the ring.
    int32_t tail = ring.Tail.load(std::memory_order_relaxed);
    const int32_t head = ring.Head.load(std::memory_order_acquire);
    for (; tail != head; tail = TTxRing::Next(tail))
        Sent += static_cast<char>(ring.Data[tail]);
    ring.Tail.store(tail, std::memory_order_release);
}

std::string TReplayRoad::Report() const
{
    std::string r = "--- report\n";
    // The shadow is indexed from 1, so each row copies kScreenCols cells starting at column 1,
    // framed by '|' on both sides.
    for (int row = 1; row <= kScreenRows; ++row) {
        r += '|';
        r.append(reinterpret_cast<const char*>(&Term.TextShadow[row][1]), kScreenCols);
        r += "|\n";
    }
    const auto& c = Term.Cursor;
    const auto& a = Term.Attr;
    auto flag = [](bool B) { return B ? "1" : "0"; };
    r += "cursor " + std::to_string(c.CurCol) + " " + std::to_string(c.CurRow) + "\n";
    r += "region " + std::to_string(c.ScrollTop) + " " + std::to_string(c.ScrollBottom) + "\n";
    r += "attr fg=" + std::to_string(a.FgIndex) + " bg=" + std::to_string(a.BgIndex) +
         " bold=" + flag(a.TextStyle & kStyleBold) + " underline=" + flag(a.TextStyle & kStyleUnderline) +
         " dim=" + flag(a.DimAttr) + " reverse=" + flag(a.ReverseAttr) + "\n";
    r += std::string("modes insert=") + flag(c.InsertMode) + " cursor=" + flag(c.CursorOn) +
         " mouse=" + std::to_string(Term.MouseMode) + " gfx=" + (Term.Gfx.Visible ? "shown" : "hidden") + "\n";
    r += "sent";
    for (const char ch : Sent) {
        char hex[4];
        // Each byte becomes a space and two hex digits, so 0x06 gives " 06". Four chars leave room
        // for the terminating NUL.
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(static_cast<uint8_t>(ch)));
        r += hex;
    }
    r += "\n";
    r += "bell " + std::to_string(Term.BellCount.load()) + "\n";
    r += "cell " + std::to_string(Term.CellW) + " " + std::to_string(Term.CellH) + "\n";
    return r;
}

bool TReplayRoad::WritePictures(const std::string& Dir, std::string& Error) const
{
    // What the window shows: the graphics layer, while visible, over the
    // text, its black pixels (stored fully transparent) letting the text
    // through.
    QImage screen = Term.Image1.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The graphics layer is composited only while it is visible. Otherwise screen.png holds just
    // the text.
    if (Term.Gfx.Visible) {
        QPainter painter(&screen);
        painter.drawImage(0, 0, Term.Image2);
    }
    const std::pair<const char*, const QImage*> pictures[] = {
        {"text.png", &Term.Image1}, {"gfx.png", &Term.Image2}, {"screen.png", &screen}};
    // Saving stops at the first failure, and any files already written are left in place.
    for (const auto& [name, image] : pictures) {
        const std::string path = Dir + "/" + name;
        if (!image->save(QString::fromStdString(path), "PNG")) {
            Error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
