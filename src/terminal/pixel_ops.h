#pragma once
// Pixel-exact operations on 32-bit layer images. Rectangles have exclusive
// right and bottom edges and are clipped to the image, so callers may pass
// any coordinates, even ones near the 32-bit limits.

#include <QImage>

#include <cstdint>

// Fills [L, R) x [T, B) with Argb (0xAARRGGBB).
void FillRect(QImage& Image, int64_t L, int64_t T, int64_t R, int64_t B, uint32_t Argb);

// Copies the W x H block at (SrcX, SrcY) to (DstX, DstY) within one image.
// The blocks may overlap: the result is that of copying the whole source
// first (QPainter drawing an image onto itself does not promise that).
// Parts of either block outside the image are left out.
void CopyRect(QImage& Image, int64_t SrcX, int64_t SrcY, int64_t W, int64_t H, int64_t DstX, int64_t DstY);
