#include "terminal/terminal.h"


#include <algorithm>
#include <cerrno>

void TTerminal::WrapStep()
{
    Cursor.CurCol = 1;
    LineFeed();
}

void TTerminal::LineFeed()
{
    ++Cursor.CurRow;
    if (Cursor.CurRow == Cursor.ScrollBottom + 1) {
        ScrollTextRect(1, Cursor.ScrollTop, kScreenCols, Cursor.ScrollBottom, +1);
        Cursor.CurRow = Cursor.ScrollBottom;
    }
    // Below the region the cursor stops at the last row without scrolling.
    if (Cursor.CurRow > kScreenRows)
        Cursor.CurRow = kScreenRows;
}

void TTerminal::PutChar(uint8_t Ch)
{
    Cursor.LastChar = Ch;
    const int32_t oldCol = Cursor.CurCol;
    const int32_t oldRow = Cursor.CurRow;
    bool logged = false;

    if (Ch >= 32) {
        if (Cursor.CurCol > kScreenCols)
            WrapStep();
        if (Cursor.InsertMode && Cursor.CurCol < kScreenCols)
            ShiftTextLine(Cursor.CurCol, kScreenCols, Cursor.CurRow, +1);
        DrawCell(Cursor.CurCol, Cursor.CurRow, Ch);
        ++Cursor.CurCol;
        logged = Ch < 127;
    } else {
        switch (Ch) {
        case 7: {
            // The bell worker lowers the count on its own thread: raise it
            // only from a value seen below the cap, in one step.
            int32_t count = BellCount.load();
            while (count < kMaxBellCount && !BellCount.compare_exchange_weak(count, count + 1)) {
            }
            if (count < kMaxBellCount)
                Host.BellRaised();
            break;
        }
        case 8:
            if (Cursor.CurCol != 1)
                Cursor.CurCol = std::min(Cursor.CurCol, kScreenCols + 1) - 1;
            break;
        case 9:
            if (Cursor.CurCol > kScreenCols)
                WrapStep();
            // Spaces up to the next tab stop, always at least one; stops at
            // 9, 17, ..., 73 or 81 (wrap pending).
            do {
                DrawCell(Cursor.CurCol, Cursor.CurRow, ' ');
                ++Cursor.CurCol;
            } while ((Cursor.CurCol - 1) % 8 != 0 && Cursor.CurCol <= kScreenCols);
            logged = true;
            break;
        case 10:
            LineFeed();
            logged = true;
            break;
        case 11:
        case 12:
            LineFeed();
            break;
        case 13:
            Cursor.CurCol = 1;
            logged = true;
            break;
        default:
            break;
        }
    }

    if (Cursor.CurCol != oldCol || Cursor.CurRow != oldRow)
        Cursor.CursorMoved = true;
    if (logged && Logging)
        LogByte(Ch);
}

void TTerminal::LogByte(uint8_t Ch)
{
    errno = 0;
    bool ok = LogFile != nullptr && std::fputc(Ch, LogFile) != EOF;
    // Flushing after each CR keeps the file whole up to the last line end.
    if (ok && Ch == 13)
        ok = std::fflush(LogFile) == 0;
    if (ok)
        return;
    // Said once: logging stops here, so later bytes never get this far.
    const int reason = errno != 0 ? errno : EIO;
    StopLogging();
    Host.LogWriteFailed(reason);
}

void TTerminal::StopLogging()
{
    Logging = false;
    if (LogFile != nullptr) {
        std::fflush(LogFile);
        std::fclose(LogFile);
        LogFile = nullptr;
    }
}

void TTerminal::ShowText(std::string_view Text)
{
    for (char c : Text)
        PutChar(static_cast<uint8_t>(c));
}
