#pragma once
// A graphics layer with its interpreter and a host that records: enough to
// feed device bytes and look at pixels and replies.

#include "support/recording_host.h"
#include "terminal/graphics.h"

#include <QImage>

#include <cstdio>
#include <string>
#include <string_view>

constexpr uint32_t kRed = 0xFFFF0000u;   // the initial pen as stored on the layer
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0x00000000u; // transparent

struct TGfxRig {
    explicit TGfxRig(int W = 640, int H = 384)
        : Layer(W, H, QImage::Format_ARGB32_Premultiplied), Gfx(Layer, Host)
    {
        Layer.fill(0);
    }

    // Feeds bytes as the receive road does; returns what would be displayed.
    std::string Feed(std::string_view Bytes)
    {
        std::string shown;
        for (const char c : Bytes)
            shown += Gfx.GfxInterpret(static_cast<uint8_t>(c)).View();
        return shown;
    }
    // DLE Text CR.
    std::string Command(std::string_view Text) { return Feed("\x10" + std::string(Text) + "\r"); }

    // Everything written to the diagnostics so far.
    std::string DiagText() const { return Host.DiagText; }
    // The replies handed to the host.
    std::string Sent() const { return Host.Replies; }

    // The stored value, not QImage's unpremultiplied reading of it; outside
    // the layer black.
    uint32_t At(int X, int Y) const
    {
        if (X < 0 || Y < 0 || X >= Layer.width() || Y >= Layer.height())
            return kBlack;
        return reinterpret_cast<const uint32_t*>(Layer.constScanLine(Y))[X];
    }
    int Count(uint32_t P) const
    {
        int n = 0;
        for (int y = 0; y < Layer.height(); ++y)
            for (int x = 0; x < Layer.width(); ++x)
                n += At(x, y) == P;
        return n;
    }
    // The layer as text, one string per row: '#' for P, '.' for black, '?' else.
    std::string Picture(uint32_t P = kRed) const
    {
        std::string s;
        for (int y = 0; y < Layer.height(); ++y) {
            for (int x = 0; x < Layer.width(); ++x)
                s += At(x, y) == P ? '#' : At(x, y) == 0 ? '.' : '?';
            s += '\n';
        }
        return s;
    }

    QImage Layer;
    TRecordingHost Host;
    TGraphics Gfx;
};
