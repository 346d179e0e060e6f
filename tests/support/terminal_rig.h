#pragma once
// A whole terminal engine on the offscreen platform with a host that
// records: feed bytes, look at the text copy, pixels, replies, bells,
// messages and diagnostics.

#include "qt_test_app.h"
#include "support/recording_host.h"
#include "terminal/terminal.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using TTextShadowCopy = decltype(TTerminal::TextShadow);

struct TTermRig {
    TTermRig() { Term.ResetTerminal(1); }
    TTermRig(const TTermRig&) = delete;
    TTermRig& operator=(const TTermRig&) = delete;

    // The receive road for each byte (ENQ included: the tests never send it).
    void Feed(std::string_view Bytes)
    {
        for (char c : Bytes)
            Term.Feed(static_cast<uint8_t>(c));
    }
    void Put(std::string_view Bytes) { Term.ShowText(Bytes); }
    // The bytes the VT interpreter alone hands back for Bytes.
    std::string Interpret(std::string_view Bytes)
    {
        std::string out;
        for (char c : Bytes)
            if (Term.Vt.VTInterpret(static_cast<uint8_t>(c)))
                out += Term.Vt.Handed.View();
        return out;
    }

    // Row R of TextShadow as text.
    std::string Row(int R) const
    {
        return std::string(reinterpret_cast<const char*>(&Term.TextShadow[R][1]), kScreenCols);
    }
    // Row R without its trailing spaces.
    std::string Trimmed(int R) const
    {
        std::string s = Row(R);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Column 1 of every row: one letter per row, "." for a blank cell.
    std::string FirstColumn() const
    {
        std::string s;
        for (int32_t r = 1; r <= kScreenRows; ++r)
            s += Term.TextShadow[r][1] == ' ' ? '.' : static_cast<char>(Term.TextShadow[r][1]);
        return s;
    }

    void Goto(int32_t Col, int32_t Row)
    {
        Term.Cursor.CurCol = Col;
        Term.Cursor.CurRow = Row;
    }
    void Region(int32_t Top, int32_t Bottom)
    {
        Term.Cursor.ScrollTop = Top;
        Term.Cursor.ScrollBottom = Bottom;
    }

    // Every row starts with its own letter (A for row 1), drawn in a colour
    // of its own so that pixel moves show too.
    void LetterRows()
    {
        for (int32_t r = 1; r <= kScreenRows; ++r) {
            Term.Attr.FgIndex = r % 8;
            Term.Attr.BgIndex = (r + 3) % 8;
            Term.DrawCell(1, r, 'A' + r - 1);
        }
        Term.Attr = TTextAttr{};
    }

    // A screen full of different characters in different colours, drawn
    // once and copied, since drawing it costs far more than the moves.
    void Pattern()
    {
        static TTermRig* const source = [] {
            auto* t = new TTermRig;
            uint32_t seed = 12345;
            for (int32_t r = 1; r <= kScreenRows; ++r)
                for (int32_t c = 1; c <= kScreenCols; ++c) {
                    seed = seed * 1103515245u + 12345u;
                    t->Term.Attr.FgIndex = (seed >> 8) & 7;
                    t->Term.Attr.BgIndex = (seed >> 12) & 7;
                    t->Term.DrawCell(c, r, 33 + static_cast<int32_t>((seed >> 16) % 94));
                }
            return t;
        }();
        const QImage& from = source->Term.Image1;
        ASSERT_EQ(Term.Image1.size(), from.size());
        ASSERT_EQ(Term.Image1.format(), from.format());
        for (int y = 0; y < from.height(); ++y)
            std::memcpy(Term.Image1.scanLine(y), from.constScanLine(y), static_cast<size_t>(from.bytesPerLine()));
        Term.TextShadow = source->Term.TextShadow;
        Term.Attr = TTextAttr{};
        Term.Attr.BgIndex = 4; // freed cells show a colour of their own
    }

    uint32_t Pixel(int X, int Y) const
    {
        return reinterpret_cast<const uint32_t*>(Term.Image1.constScanLine(Y))[X];
    }
    // True when every pixel of the cell is Rgb.
    bool CellIs(int Col, int Row, uint32_t Rgb) const
    {
        for (int y = (Row - 1) * Term.CellH; y < Row * Term.CellH; ++y)
            for (int x = (Col - 1) * Term.CellW; x < Col * Term.CellW; ++x)
                if (Pixel(x, y) != Rgb)
                    return false;
        return true;
    }
    uint32_t Rgb(int PaletteIndex) const { return ColorToRgb(Term.Palette[PaletteIndex]); }

    // Everything written to the diagnostics so far.
    std::string DiagLines() const { return Host.DiagText; }

    // The replies handed to the host so far.
    std::string Sent() const { return Host.Replies; }
    // Forgets them, as a worker sending them would.
    void Drain() { Host.Replies.clear(); }

    TRecordingHost Host;
    TTerminal Term{Host};
};
