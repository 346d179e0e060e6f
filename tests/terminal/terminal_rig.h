#pragma once
// A whole terminal engine on the offscreen platform with a serial link that
// is never opened: feed bytes, look at the text copy, pixels and replies.

#include "qt_test_app.h"
#include "common/error_mailbox.h"
#include "common/paste_state.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using TTextShadowCopy = decltype(TTerminal::TextShadow);

struct TTermRig {
    TTermRig() : Link(Errors), Term(Link, Paste)
    {
        Term.ShowMessage = [this](const std::string& Text) { Messages.push_back(Text); };
        Term.ResetTerminal(1);
    }

    // The receive road for each byte (ENQ included: the tests never send it).
    void Feed(std::string_view Bytes)
    {
        for (char c : Bytes)
            Term.Feed(static_cast<uint8_t>(c));
    }
    void Put(std::string_view Bytes) { Term.ShowText(Bytes); }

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

    // Bytes queued for the device, as its consumer would take them.
    std::string Sent()
    {
        Link.ApplyTxDiscard();
        std::string bytes;
        for (int32_t i = Link.TxRing.Tail.load(); i != Link.TxRing.Head.load(); i = TTxRing::Next(i))
            bytes += static_cast<char>(Link.TxRing.Data[i]);
        return bytes;
    }

    // Takes everything queued, as the serial worker would.
    void Drain()
    {
        Link.ApplyTxDiscard();
        Link.TxRing.Tail.store(Link.TxRing.Head.load());
    }

    TErrorMailbox Errors;
    TSerialLink Link;
    TPasteState Paste;
    TTerminal Term;
    std::vector<std::string> Messages;
};
