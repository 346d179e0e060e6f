#pragma once
// The graphics layer: the device's DLE command language and the drawing
// primitives it is executed with. The layer is a 32-bit image in which
// black is stored as fully transparent (0x00000000) and every other colour
// opaque, so the window composites it over the text with one drawImage.

#include "common/palette.h"
#include "common/short_bytes.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string_view>

class TTerminalHost;

class TGraphics {
public:
    // Layer is owned by the terminal (it is reallocated when the font
    // changes); its size is TextAreaWidth x TextAreaHeight.
    // Host: where the size reply goes and whether diagnostics lines are on.
    TGraphics(QImage& Layer, TTerminalHost& Host);

    // One byte of the receive road in; out: the byte itself, nothing, or a
    // whole rejected command (DLE first).
    TShortBytes GfxInterpret(uint8_t Ch);
    // GfxInterpret for a byte it hands on unchanged: true when Ch is one
    // (its work then done); false, with nothing changed, for any other.
    bool TakePlain(uint8_t Ch)
    {
        if (InGfxCommand || Ch == 0x10 || (SwallowLF && Ch == 0x0A))
            return false;
        SwallowLF = false;
        return true;
    }
    // A command is being collected: no byte passes unchanged.
    bool Collecting() const { return InGfxCommand; }

    void GfxClear(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void GfxInk(int32_t R, int32_t G, int32_t B, int32_t Width);
    void GfxLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void GfxArc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, float StartDeg, float EndDeg);
    void GfxPlot(int32_t X, int32_t Y);
    void GfxFill(int32_t X, int32_t Y);
    void GfxMoveTo(int32_t X, int32_t Y);
    void GfxDrawTo(int32_t X, int32_t Y);
    void GfxScroll(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DX, int32_t DY);

    // Image2's visibility: shown by every executed command, hidden by the
    // terminal reset.
    bool Visible = false;
    // False only while the layer is known to hold nothing but transparent
    // pixels (after a clear of the whole layer, before anything was drawn in
    // a colour), so the window can leave it out. Never false when it is not.
    bool Painted = false;
    // The pixels the primitives wrote since the terminal last took it, in
    // layer coordinates (clipped to the layer).
    QRect Damage;
    // Holds every pixel of the layer that is not transparent (empty: none
    // is), so that the window composes the layer only there: a drawing in a
    // corner need not be blended over every line of text that streams.
    QRect InkBounds;

    // The pen (public for the reset and for tests).
    TColor PenColor = 0x0000FF;
    int32_t PenWidth = 1;
    int32_t PenX = 0;
    int32_t PenY = 0;

private:
    // A rectangle written, with exclusive right and bottom edges, any
    // coordinates (clipped here).
    void AddDamage(int64_t L, int64_t T, int64_t R, int64_t B);
    // False when the collected command cannot be executed.
    bool ExecuteCommand();
    void SendSizeReply();
    // Hands back the whole collected command and ends it.
    TShortBytes RejectCommand();

    QImage& Layer;
    TTerminalHost& Host;
    bool InGfxCommand = false;
    TShortBytes GfxBuffer;
    bool SwallowLF = false;
};
