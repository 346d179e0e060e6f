#pragma once
// The terminal engine: the 80 x 24 text screen painted on the text layer,
// character output with the log file, the VT and graphics interpreters and
// the reset. Plain C++ over two QImage layers; no widget code. The window
// shows Image1, then Image2 over it (black transparent).

#include "common/error_codes.h"
#include "common/palette.h"
#include "common/screen_size.h"
#include "common/short_bytes.h"
#include "common/tick.h"
#include "terminal/graphics.h"
#include "terminal/terminal_host.h"
#include "terminal/vt_interpreter.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

class QPainter;
class TGlyphCache;

// TTextAttr.TextStyle bits.
constexpr int32_t kStyleBold = 1;
constexpr int32_t kStyleUnderline = 4;

constexpr int32_t kMaxBellCount = 16;

// The character cell of a font: the advance and the height of "#".
QSize CellSizeOf(const QFont& Font);

struct TCursorState {
    int32_t CurCol = 1;  // 1..80; 81 = a wrap is pending
    int32_t CurRow = 1;  // 1..24
    int32_t ScrollTop = 1;
    int32_t ScrollBottom = kScreenRows;
    bool CursorOn = true;
    bool InsertMode = false;
    uint8_t LastChar = 0;     // the last byte given to PutChar, controls included
    bool CursorMoved = false; // read and cleared by the main loop
};

struct TTextAttr {
    int32_t FgIndex = 7;  // 0..7
    int32_t BgIndex = 0;  // 0..7
    int32_t TextStyle = 0; // kStyleBold | kStyleUnderline
    bool DimAttr = false;
    bool ReverseAttr = false;
};

class TTerminal {
public:
    // Host: where replies, bells and messages go, whether diagnostics lines
    // are written, and what the full reset drops outside the engine. Needs a
    // QGuiApplication (fonts); starts with "Monospace" at 16 pixels until the
    // window sets the user's font.
    explicit TTerminal(TTerminalHost& Host);
    ~TTerminal();
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    // --- layers and font
    // Sets the screen font, measures the cell from "#" (advance and height)
    // and reallocates both layers; their content is undefined until the next
    // reset (callers follow with ResetTerminal).
    void SetScreenFont(const QFont& Font);
    int32_t TextAreaWidth() const { return kScreenCols * CellW; }
    int32_t TextAreaHeight() const { return kScreenRows * CellH; }

    // --- text screen (cells are 1-based)
    void DrawCell(int32_t Col, int32_t Row, int32_t Ch);
    void GotoCell(int32_t Col, int32_t Row);
    void ClearTextRect(int32_t C1, int32_t R1, int32_t C2, int32_t R2);
    void ScrollTextRect(int32_t C1, int32_t R1, int32_t C2, int32_t R2, int32_t Dir);
    void ShiftTextLine(int32_t C1, int32_t C2, int32_t Row, int32_t Dir);
    // Count scrolls or shifts in one move: the same picture as Count calls,
    // with the work bounded by the block, whatever Count is. Count <= 0 does
    // nothing (after the direction check).
    void ScrollTextRectN(int32_t C1, int32_t R1, int32_t C2, int32_t R2, int32_t Dir, int32_t Count);
    void ShiftTextLineN(int32_t C1, int32_t C2, int32_t Row, int32_t Dir, int32_t Count);

    // --- batching for the receive pump
    // Drawing every cell and moving the pixels for every line feed would
    // cost more than all the rest of the work, so the pump wraps each tick's
    // bytes in a batch (TTerminalBatch). Inside it the pixels are put off:
    // cells drawn are noted on their row, rows cleared whole are noted as to
    // be filled, and scrolls of whole rows only renumber the rows; at
    // EndBatch each row is filled, its cells drawn and the rows put in
    // order (unless the window paints them, see PaintText), once, or earlier for a row that another
    // operation needs the pixels of. A cell drawn over or scrolled away
    // before then never costs pixels. TextShadow and the cursor are always
    // current; Image1 may lag behind only while a batch is open, so read it
    // outside one. Batches nest.
    void BeginBatch() { ++BatchDepth; }
    void EndBatch();

    // --- painting the text layer, and the row map of Image1
    // Paints the text layer's pixels of Rect (layer coordinates) at the same
    // place on Painter. Scrolls of whole rows only renumber the rows of
    // Image1, and the end of an operation or batch copies them back into
    // order; once the text has been painted here, the rows stay where the
    // scrolls put them, since painting copies the pixels anyway and takes
    // each row from where it is. Any other reader of Image1's pixels then
    // calls PutRowsInOrder first.
    void PaintText(QPainter& Painter, const QRect& Rect);
    bool RowsInOrder() const { return !RowsMoved; }
    void PutRowsInOrder();

    // --- damage: what changed on the layers since the window last asked
    // The pixels of either layer that may differ from what the window last
    // took, in layer coordinates: text cells drawn, cleared, scrolled or
    // shifted, and what the graphics layer drew. Taking it empties it. The
    // text part is kept as one column span per cell row (scrolls damage the
    // whole block), so a tick's region is at most a few dozen rectangles.
    QRegion TakeDamage();
    // Whether TakeDamage would give anything.
    bool HasDamage() const;
    // Marks the whole area (a new font, a new palette, a layer shown or
    // hidden by a command outside the engine).
    void DamageAll();

    // --- character output
    void PutChar(uint8_t Ch);
    void ShowText(std::string_view Text);

    // --- the interpreters and the receive road
    TShortBytes GfxInterpret(uint8_t Ch) { return Gfx.GfxInterpret(Ch); }
    // Received bytes as the receive pump takes them from the ring, all
    // received at Now (a reading of the monotonic clock): an escape sequence
    // they execute stamps LastEscTick with it instead of reading the clock
    // again, which is a noticeable share of the work on colourful text.
    // ENQ is answered with ACK (a reply) and never reaches the interpreters;
    // every other byte goes through Feed. Takes the first of the Count > 0
    // bytes whatever it is, then the printable text after it, up to
    // kPlainRun bytes in all: showing such a byte costs less than reading
    // the clock, so that many share a reading. A byte that ends a sequence,
    // and ENQ, end the run: what they execute may call the host, and
    // whatever that runs may take or drop the bytes behind them. Returns
    // the number of bytes taken (1..kPlainRun).
    int32_t FeedRun(const uint8_t* Bytes, int32_t Count, TTick Now);
    static constexpr int32_t kPlainRun = 32;
    // One received byte (not ENQ) through VTInterpret, GfxInterpret and
    // PutChar; an executed sequence reads the clock for its stamp.
    // Inline: the bytes that pass or only join a sequence cost a few
    // nanoseconds, and a call more is a good share of that.
    void Feed(uint8_t Ch)
    {
        // Most bytes pass both interpreters untouched; they skip the strings
        // the interpreters hand on.
        if (Vt.PassesThrough(Ch)) {
            if (Gfx.TakePlain(Ch)) {
                PutChar(Ch);
                return;
            }
        } else if (Vt.TakeCollected(Ch)) {
            return;
        }
        FeedInterpreted(Ch);
    }
    // The last executed escape sequence (and whatever else the program
    // stamps here: a port opened, a paste begun). The paste feeder keeps to
    // one byte at a time for a while after it, and the status line shows
    // its age.
    TTick LastEscTick = 0;

    // --- reset: Keep = 0 full, any other value light
    void ResetTerminal(int32_t Keep);

    // --- log file (opened by the window's commands, written here). A failed
    // write stops logging and tells the host, which posts kErrLogWrite with
    // the system error number in ErrData[0].
    bool Logging = false;
    std::FILE* LogFile = nullptr;
    // Stops logging: flush and close, ignoring failures.
    void StopLogging();

    // --- state
    TCursorState Cursor;
    TTextAttr Attr;
    int32_t DefaultFg = 7;  // font colour setting 1..7
    int32_t DefaultBg = 0;
    int32_t DimMode = 0;    // 0 "enabled", 1 "bright #1", 2 "bright #2"
    TPalette16 Palette = DefaultPalette;
    // Set by the status line while the receive ring is nearly full: cells
    // drawn meanwhile keep TextShadow but their pixels are held back, so the
    // pump catches up sooner.
    bool RxNearlyFull = false;
    // Draws the cells held back while RxNearlyFull was set, as they would
    // have been drawn, where nothing drawn or cleared since covers them. The
    // window calls it once the pump has caught up.
    void DrawSkippedCells();
    int32_t MouseMode = 0;
    // Shared with the bell worker; BEL raises it and tells the host.
    std::atomic<int32_t> BellCount{0};

    // [Row][Col], 1-based: bytes 32..126 as drawn, "?" for others, " " cleared.
    std::array<std::array<uint8_t, kScreenCols + 1>, kScreenRows + 1> TextShadow{};

    QFont ScreenFont;
    int32_t CellW = 8;
    int32_t CellH = 16;
    QImage Image1; // text layer, opaque
    QImage Image2; // graphics layer, black transparent

    TTerminalHost& Host;
    TVtInterpreter Vt{*this};
    TGraphics Gfx;

private:
    // A cell drawn (or cleared: Ch -1, in Bg) but not yet on the pixels.
    struct TCellRef {
        uint32_t Fg = 0;
        uint32_t Bg = 0;
        int16_t Ch = 0;
        int16_t Style = 0;
        bool Drawn = false;
    };
    // What is owed to one cell row of Image1: a fill of the whole row first
    // (Blank), then the cells First..Last that are marked Drawn.
    struct TRowWork {
        bool Blank = false;
        uint32_t Fill = 0;
        int32_t First = kScreenCols + 1;
        int32_t Last = 0;
        std::array<TCellRef, kScreenCols + 1> Cells{};
    };

    // Moves the cells held back on cell row Row into what its image row is
    // owed, so they are drawn with it, and damages them.
    void TakeSkippedRow(int32_t Row);
    // Feed for a byte the interpreters take in full.
    void FeedInterpreted(uint8_t Ch);
    friend class TVtInterpreter; // stamps LastEscTick with RunTick
    // FeedRun's reading while it feeds the byte that may execute a
    // sequence; 0 otherwise (the interpreter then reads the clock).
    TTick RunTick = 0;
    // DrawCell outside a batch: Cell goes straight onto the pixels.
    void DrawCellNow(int32_t Col, int32_t ImageRow, TCellRef Cell);
    void BlitCell(int32_t Col, int32_t ImageRow, int32_t Ch, int32_t Style, uint32_t Fg, uint32_t Bg);
    void ScrollShadow(int32_t Cmin, int32_t Rmin, int32_t Cmax, int32_t Rmax, int32_t Dir, int32_t Count);
    void LogByte(uint8_t Ch);
    // Inline: every character shown damages its cell.
    void DamageCells(int32_t Cmin, int32_t Rmin, int32_t Cmax, int32_t Rmax)
    {
        for (int32_t r = Rmin; r <= Rmax; ++r) {
            const auto i = static_cast<size_t>(r);
            DamageMin[i] = std::min<int16_t>(DamageMin[i], static_cast<int16_t>(Cmin));
            DamageMax[i] = std::max<int16_t>(DamageMax[i], static_cast<int16_t>(Cmax));
        }
    }
    void WrapStep();
    void LineFeed();

    // RowAt[r] is the cell row of Image1 that holds row r's pixels; scrolls
    // of whole rows rotate it, and the rows are put in order when the batch
    // ends, each copied once however often it moved.
    void RotateRows(int32_t Top, int32_t Bottom, int32_t Dir, int32_t Count);
    int64_t RowY(int32_t Row) const { return int64_t{RowAt[static_cast<size_t>(Row)] - 1} * CellH; }
    // Pays what is owed to image row ImageRow, or to every row.
    void RenderRow(int32_t ImageRow);
    void RenderAll();
    // Columns Cmin..Cmax of rows Rmin..Rmax become Fill: noted when the
    // columns are the whole row, drawn at once otherwise.
    void FillRows(int32_t Cmin, int32_t Rmin, int32_t Cmax, int32_t Rmax, uint32_t Fill);
    // The end of an operation: outside a batch every pixel is put in place
    // (its row in order unless KeepRowMap).
    void FinishOperation()
    {
        if (BatchDepth == 0) {
            RenderAll();
            if (!KeepRowMap)
                PutRowsInOrder();
        }
    }

    int32_t BatchDepth = 0;
    // Set by the first PaintText: the rows are read through the row map.
    bool KeepRowMap = false;
    std::array<TRowWork, kScreenRows + 1> Work{}; // by image row
    bool WorkOwed = false;
    // The cells drawn while RxNearlyFull, by image row like Work, so that
    // scrolls of whole rows move them too; never Blank. A cell is here only
    // while nothing newer was drawn or cleared on it.
    std::array<TRowWork, kScreenRows + 1> Skipped{};
    bool SkippedOwed = false;
    std::array<int32_t, kScreenRows + 1> RowAt{};
    bool RowsMoved = false;
    std::vector<uint32_t> RowSpare; // one cell row of pixels, for PutRowsInOrder
    // Per cell row, the damaged columns DamageMin..DamageMax (1-based);
    // DamageMin > DamageMax: the row is clean.
    std::array<int16_t, kScreenRows + 1> DamageMin{};
    std::array<int16_t, kScreenRows + 1> DamageMax{};
    std::unique_ptr<TGlyphCache> Glyphs;
};

// Holds a batch open for its lifetime.
class TTerminalBatch {
public:
    explicit TTerminalBatch(TTerminal& Term) : Term(Term) { Term.BeginBatch(); }
    ~TTerminalBatch() { Term.EndBatch(); }
    TTerminalBatch(const TTerminalBatch&) = delete;
    TTerminalBatch& operator=(const TTerminalBatch&) = delete;

private:
    TTerminal& Term;
};
