/*
 * Feeds device bytes one at a time through VTInterpret, which asks EscStep how each byte relates
 * to the sequence collected so far in EscBuffer. A plain byte is passed back at once through
 * Handed. Escape bytes are collected until a final byte, then run by ExecuteEsc or ExecuteCsi.
 * Those change Term's cursor, attributes, margins and mouse mode, call its text-rectangle
 * operations, or send a reply through Term.Host. An accepted sequence writes a PASS diagnostic
 * line and stamps LastEscTick. A rejected one writes FAIL and is passed back whole through Handed,
 * so VTInterpret returns true exactly when Handed holds bytes for the caller.
 */
#include "terminal/vt_interpreter.h"

#include "common/tick.h"
#include "terminal/diag_line.h"
#include "terminal/terminal.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

bool IsDigit(uint8_t B) { return TVtInterpreter::IsDigit(B); }

// Digits only, leading zeros allowed, value within the signed 32-bit range.
bool DigitsToInt32(std::string_view Text, int32_t& Value)
{
    // An empty text is not a number; EscParamInt deals with an empty parameter text before calling
    // this.
    if (Text.empty())
        return false;
    int64_t v = 0;
    for (char c : Text) {
        if (!IsDigit(static_cast<uint8_t>(c)))
            return false;
        v = v * 10 + (c - '0');
        // Checked after every digit, so v is at most INT32_MAX before the next step and v * 10 + 9
        // cannot overflow 64 bits; "2147483648" fails here.
        if (v > INT32_MAX)
            return false;
    }
    Value = static_cast<int32_t>(v);
    return true;
}

// The repeat count of a sequence whose parameter 0 or empty means 1.
int64_t CountOf(int32_t N) { return N == 0 ? 1 : N; }

int32_t ClampTo(int64_t V, int32_t Lo, int32_t Hi)
{
    // Clamped in 64 bits before narrowing: column 80 plus a count of 2^31-1 becomes kScreenCols
    // instead of a wrapped value.
    return static_cast<int32_t>(std::clamp<int64_t>(V, Lo, Hi));
}

} // namespace

// The parameter readers on the text itself. Parameter texts are a few
// bytes: plain loops, not searches, which cost more to set up than to run.
bool TVtInterpreter::EscParamInt(std::string_view Params, int32_t& N)
{
    // An empty text yields 0, which CountOf turns into 1 and the erase cases read as mode 0.
    N = 0;
    if (Params.empty())
        return true;
    int32_t v = 0;
    // Any non-digit, including ';', fails the parse, and the caller then rejects the sequence.
    if (!DigitsToInt32(Params, v))
        return false;
    N = v;
    return true;
}

void TVtInterpreter::SplitEscParams(std::string_view Params, TEscParams& Out)
{
    // An empty text leaves zero fields with Digits true, which the 'r' case treats as "reset
    // margins".
    Out.Count = 0;
    Out.Digits = true;
    if (Params.empty())
        return;
    int64_t v = 0;
    bool empty = true;
    bool bad = false;
    auto endField = [&] {
        // A field that is empty, holds a non-digit or overflows is stored as 0: "5;;12" gives 5,
        // 0, 12 with Count 3.
        Out.Values[static_cast<size_t>(Out.Count++)] = empty || bad ? 0 : static_cast<int32_t>(v);
        v = 0;
        empty = true;
        bad = false;
    };
    for (char c : Params) {
        if (c == ';') {
            endField();
            continue;
        }
        empty = false;
        if (!IsDigit(static_cast<uint8_t>(c))) {
            bad = true;
            Out.Digits = false;
        } else if (!bad) {
            v = v * 10 + (c - '0');
            // Overflow makes the field 0 but leaves Digits true, so "99999999999;3" reads as 0 and
            // 3 and the sequence is still accepted; later digits of a bad field are skipped.
            bad = v > INT32_MAX;
        }
    }
    endField();
}

void TVtInterpreter::EscAccept()
{
    // substr(1) drops the ESC byte itself, which the label already spells out.
    WriteDiagLine(Term.Host, "PASS: <ESC>", EscBuffer.View().substr(1));
    EscBuffer.Clear();
    InEscape = false;
    // The tick of the current run is used when one is set; otherwise the clock is read.
    Term.LastEscTick = Term.RunTick != 0 ? Term.RunTick : NowTick();
}

void TVtInterpreter::EscReject()
{
    WriteDiagLine(Term.Host, "FAIL: <ESC>", EscBuffer.View().substr(1));
    // The whole sequence, ESC included, goes back to the caller instead of being lost.
    Handed = EscBuffer;
    EscBuffer.Clear();
    InEscape = false;
}

bool TVtInterpreter::VTInterpret(uint8_t Ch)
{
    // EscStep judges Ch against the buffer as it stood before this byte.
    const TEscStep step = EscStep(EscBuffer, Ch);
    if (step == TEscStep::Plain) {
        Handed.Clear();
        Handed.Append(Ch);
        return true;
    }
    // The buffer never holds more than kMaxEscLength + 1 bytes, so this
    // append always fits.
    InEscape = true;
    EscBuffer.Append(Ch);
    if (step == TEscStep::Collect)
        return false;
    bool done = false; // a sequence too long is rejected whatever it is
    // The CSI view skips ESC, '[' and the final byte: for ESC [ 1 2 A, Length 5 gives the text
    // "12".
    if (step == TEscStep::EscEnd)
        done = ExecuteEsc(Ch);
    else if (step == TEscStep::CsiEnd)
        // Execution never touches the buffer: the view stays valid.
        done = ExecuteCsi(Ch, EscBuffer.View().substr(2, static_cast<size_t>(EscBuffer.Length() - 3)));
    // Rejection returns true so the caller takes Handed; an accepted or still-open sequence
    // returns false.
    if (!done) {
        EscReject();
        return true;
    }
    EscAccept();
    return false;
}

bool TVtInterpreter::ExecuteEsc(uint8_t Ch)
{
    TCursorState& c = Term.Cursor;
    TTextAttr& a = Term.Attr;
    switch (Ch) {
    case '7':
        SavedCursor = {c.CurCol, c.CurRow, a.FgIndex, a.BgIndex, a.TextStyle, a.DimAttr, a.ReverseAttr};
        return true;
    case '8':
        // One save serves one restore; without a save nothing changes.
        if (SavedCursor.Col > 0 && SavedCursor.Row > 0) {
            Term.GotoCell(SavedCursor.Col, SavedCursor.Row);
            a.FgIndex = SavedCursor.Fg;
            a.BgIndex = SavedCursor.Bg;
            a.TextStyle = SavedCursor.Style;
            a.DimAttr = SavedCursor.Dim;
            a.ReverseAttr = SavedCursor.Reverse;
            // -1 marks the save as used; a second ESC 8 then changes nothing.
            SavedCursor.Col = -1;
            SavedCursor.Row = -1;
        }
        return true;
    case 'D':
        // At or below the bottom margin the region scrolls up one row and the cursor row stays
        // where it is.
        if (c.CurRow < c.ScrollBottom)
            Term.GotoCell(-1, c.CurRow + 1);
        else
            Term.ScrollTextRect(1, c.ScrollTop, kScreenCols, c.ScrollBottom, +1);
        return true;
    case 'E':
        if (c.CurRow < c.ScrollBottom) {
            Term.GotoCell(1, c.CurRow + 1);
        } else {
            Term.ScrollTextRect(1, c.ScrollTop, kScreenCols, c.ScrollBottom, +1);
            Term.GotoCell(1, -1);
        }
        return true;
    case 'M':
        if (c.CurRow > c.ScrollTop)
            Term.GotoCell(-1, c.CurRow - 1);
        else
            Term.ScrollTextRect(1, c.ScrollTop, kScreenCols, c.ScrollBottom, -1);
        return true;
    default:
        return false;
    }
}

bool TVtInterpreter::ExecuteCsi(uint8_t Final, std::string_view Params)
{
    TCursorState& c = Term.Cursor;
    // Device counts reach 2^31-1: every sum below is formed in 64 bits and
    // limited before it becomes a coordinate.
    const int64_t col = c.CurCol;
    const int64_t row = c.CurRow;
    int32_t n = 0;

    switch (Final) {
    case 'A':
        if (!EscParamInt(Params, n))
            return false;
        // Upward moves stop at the top margin when the cursor is at or below it, otherwise at row
        // 1: row 10, top 5, ESC[20A gives row 5.
        Term.GotoCell(-1, ClampTo(std::max(row - CountOf(n), int64_t{row >= c.ScrollTop ? c.ScrollTop : 1}), 1,
                                  kScreenRows));
        return true;
    case 'B':
        if (!EscParamInt(Params, n))
            return false;
        // Downward moves stop at the bottom margin when the cursor is at or above it, otherwise at
        // the last screen row.
        Term.GotoCell(-1, ClampTo(std::min(row + CountOf(n),
                                           int64_t{row <= c.ScrollBottom ? c.ScrollBottom : kScreenRows}),
                                  1, kScreenRows));
        return true;
    case 'C':
        if (!EscParamInt(Params, n))
            return false;
        Term.GotoCell(ClampTo(col + CountOf(n), 1, kScreenCols), -1);
        return true;
    case 'D':
        if (!EscParamInt(Params, n))
            return false;
        Term.GotoCell(ClampTo(col - CountOf(n), 1, kScreenCols), -1);
        return true;
    case 'H':
    case 'f': {
        TEscParams f;
        SplitEscParams(Params, f);
        // The fields are row then column, and a missing or 0 field means 1; a third field rejects
        // the sequence, and GotoCell clamps large values.
        if (!f.Digits || f.Count > 2)
            return false;
        const int32_t r = f.Count >= 1 ? f.Values[0] : 0;
        const int32_t k = f.Count == 2 ? f.Values[1] : 0;
        Term.GotoCell(k == 0 ? 1 : k, r == 0 ? 1 : r);
        return true;
    }
    case 'J':
        if (!EscParamInt(Params, n) || n > 2)
            return false;
        // Mode 0 clears from the cursor to the end of its line and then every row below it; mode 1
        // clears every row above and then the line start up to the cursor, inclusive.
        if (n == 0) {
            Term.ClearTextRect(c.CurCol, c.CurRow, kScreenCols, c.CurRow);
            if (c.CurRow < kScreenRows)
                Term.ClearTextRect(1, c.CurRow + 1, kScreenCols, kScreenRows);
        } else if (n == 1) {
            if (c.CurRow > 1)
                Term.ClearTextRect(1, 1, kScreenCols, c.CurRow - 1);
            Term.ClearTextRect(1, c.CurRow, c.CurCol, c.CurRow);
        } else {
            Term.ClearTextRect(1, 1, kScreenCols, kScreenRows);
        }
        return true;
    case 'K':
        if (!EscParamInt(Params, n) || n > 2)
            return false;
        if (n == 0)
            Term.ClearTextRect(c.CurCol, c.CurRow, kScreenCols, c.CurRow);
        else if (n == 1)
            Term.ClearTextRect(1, c.CurRow, c.CurCol, c.CurRow);
        else
            Term.ClearTextRect(1, c.CurRow, kScreenCols, c.CurRow);
        return true;
    case 'L':
    case 'M': {
        if (!EscParamInt(Params, n))
            return false;
        // Outside the margins nothing happens, but the sequence still counts as accepted. Row 20,
        // bottom 24, count 10: span 5 scrolls 5 rows.
        if (c.CurRow >= c.ScrollTop && c.CurRow <= c.ScrollBottom) {
            // One move of at most the rows below the cursor gives the
            // picture of n single moves.
            const int64_t span = c.ScrollBottom - row + 1;
            Term.ScrollTextRectN(1, c.CurRow, kScreenCols, c.ScrollBottom, Final == 'L' ? -1 : +1,
                                  static_cast<int32_t>(std::min(CountOf(n), span)));
        }
        return true;
    }
    case 'P':
    case '@': {
        if (!EscParamInt(Params, n))
            return false;
        // The number of columns from the cursor to the right edge; min keeps the span at least 1
        // if the cursor column were ever past the edge.
        const int64_t span = kScreenCols - std::min<int64_t>(col, kScreenCols) + 1;
        Term.ShiftTextLineN(c.CurCol, kScreenCols, c.CurRow, Final == '@' ? +1 : -1,
                             static_cast<int32_t>(std::min(CountOf(n), span)));
        return true;
    }
    case 'X':
        if (!EscParamInt(Params, n))
            return false;
        // Erases n cells starting at the cursor and stops at the right edge; the cursor does not
        // move.
        Term.ClearTextRect(c.CurCol, c.CurRow, ClampTo(col + CountOf(n) - 1, 1, kScreenCols), c.CurRow);
        return true;
    case 'm':
        return SelectGraphicRendition(Params);
    case 'n':
        // Only the cursor-position request (6) is answered; any other value rejects the sequence.
        if (!EscParamInt(Params, n) || n != 6)
            return false;
        ReportCursorPosition();
        return true;
    case 'r': {
        TEscParams f;
        SplitEscParams(Params, f);
        // Two fields set the margins only if top stays above bottom after clamping: "5;3" or "0;0"
        // leaves them unchanged. The cursor is homed in either case, but one field or three fields
        // reject the sequence.
        if (f.Digits && f.Count == 0) {
            c.ScrollTop = 1;
            c.ScrollBottom = kScreenRows;
        } else if (f.Digits && f.Count == 2) {
            const int32_t top = std::max(f.Values[0], 1);
            const int32_t bottom = std::min(f.Values[1], kScreenRows);
            if (top < bottom) {
                c.ScrollTop = top;
                c.ScrollBottom = bottom;
            }
        } else {
            return false;
        }
        Term.GotoCell(1, 1);
        return true;
    }
    case 'h':
    case 'l':
        return SetMode(Params, Final == 'h');
    default:
        return false;
    }
}

bool TVtInterpreter::SelectGraphicRendition(std::string_view Params)
{
    TEscParams f;
    SplitEscParams(Params, f);
    if (!f.Digits)
        return false;
    TTextAttr& a = Term.Attr;
    // An empty parameter text counts as "0": one field of value 0.
    const int32_t count = std::max(f.Count, 1);
    for (int32_t i = 0; i < count; ++i) {
        // Values not listed below are ignored and the sequence is still accepted.
        const int32_t v = f.Count == 0 ? 0 : f.Values[static_cast<size_t>(i)];
        if (v == 0) {
            a.DimAttr = false;
            a.ReverseAttr = false;
            a.TextStyle = 0;
            a.FgIndex = Term.DefaultFg;
            a.BgIndex = Term.DefaultBg;
        } else if (v == 1) {
            a.TextStyle |= kStyleBold;
        } else if (v == 2) {
            a.DimAttr = true;
        } else if (v == 4) {
            a.TextStyle |= kStyleUnderline;
        } else if (v == 7) {
            a.ReverseAttr = true;
        } else if (v >= 30 && v <= 37) {
            // 30 to 37 and 40 to 47 pick palette indices 0 to 7.
            a.FgIndex = v - 30;
        } else if (v == 39) {
            a.FgIndex = Term.DefaultFg;
        } else if (v >= 40 && v <= 47) {
            a.BgIndex = v - 40;
        } else if (v == 49) {
            a.BgIndex = Term.DefaultBg;
        }
    }
    return true;
}

bool TVtInterpreter::SetMode(std::string_view Mode, bool Set)
{
    TCursorState& c = Term.Cursor;
    int32_t& m = Term.MouseMode;
    // The mode text is compared whole, so a list such as "?25;1000" is rejected.
    if (Mode == "4") {
        c.InsertMode = Set;
    } else if (Mode == "?25") {
        c.CursorOn = Set;
    } else if (Mode == "?9") {
        // X10 and normal reports exclude each other, as do the SGR and
        // urxvt encodings.
        m = Set ? (m & 0xFF00) | 0x0001 : m & 0xFFF0;
    } else if (Mode == "?1000") {
        // Setting a report type clears the whole low byte and keeps the encoding byte; clearing
        // one removes only its own nibble.
        m = Set ? (m & 0xFF00) | 0x0010 : m & 0xFF0F;
    } else if (Mode == "?1006") {
        // Setting an encoding replaces the high byte and keeps the report byte.
        m = Set ? (m & 0x00FF) | 0x0100 : m & 0xF0FF;
    } else if (Mode == "?1015") {
        m = Set ? (m & 0x00FF) | 0x1000 : m & 0x0FFF;
    } else {
        return false;
    }
    return true;
}

void TVtInterpreter::ReportCursorPosition()
{
    // Row comes first, then column, both 1-based: row 5, column 12 gives ESC [ 5 ; 12 R.
    const std::string reply =
        "\x1b[" + std::to_string(Term.Cursor.CurRow) + ";" + std::to_string(Term.Cursor.CurCol) + "R";
    // The host may drop the reply, for instance while a paste runs, so it is sent no more than
    // once.
    Term.Host.SendReply(reply);
}
