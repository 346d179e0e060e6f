#include "terminal/pixel_ops.h"

#include <algorithm>
#include <cstring>

void FillRect(QImage& Image, int64_t L, int64_t T, int64_t R, int64_t B, uint32_t Argb)
{
    L = std::max<int64_t>(L, 0);
    T = std::max<int64_t>(T, 0);
    R = std::min<int64_t>(R, Image.width());
    B = std::min<int64_t>(B, Image.height());
    if (L >= R || T >= B)
        return;
    // The pixels are fetched once: each fetch checks whether the image must
    // be detached, which costs as much as filling a short row.
    uchar* bits = Image.bits();
    const auto stride = static_cast<size_t>(Image.bytesPerLine());
    for (int64_t y = T; y < B; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * stride);
        std::fill(line + L, line + R, Argb);
    }
}

void CopyRect(QImage& Image, int64_t SrcX, int64_t SrcY, int64_t W, int64_t H, int64_t DstX, int64_t DstY)
{
    // Clip so that both the source and the destination lie inside the image.
    const int64_t iw = Image.width(), ih = Image.height();
    if (SrcX < 0) { W += SrcX; DstX -= SrcX; SrcX = 0; }
    if (SrcY < 0) { H += SrcY; DstY -= SrcY; SrcY = 0; }
    if (DstX < 0) { W += DstX; SrcX -= DstX; DstX = 0; }
    if (DstY < 0) { H += DstY; SrcY -= DstY; DstY = 0; }
    W = std::min({W, iw - SrcX, iw - DstX});
    H = std::min({H, ih - SrcY, ih - DstY});
    if (W <= 0 || H <= 0)
        return;
    const size_t bytes = static_cast<size_t>(W) * sizeof(uint32_t);
    auto row = [&](int64_t i) {
        const auto* src = reinterpret_cast<const uint32_t*>(Image.constScanLine(static_cast<int>(SrcY + i))) + SrcX;
        auto* dst = reinterpret_cast<uint32_t*>(Image.scanLine(static_cast<int>(DstY + i))) + DstX;
        std::memmove(dst, src, bytes);
    };
    // Moving down copies the bottom row first so no source row is overwritten
    // before it is read; within a row memmove handles the overlap.
    if (DstY > SrcY)
        for (int64_t i = H - 1; i >= 0; --i)
            row(i);
    else
        for (int64_t i = 0; i < H; ++i)
            row(i);
}
