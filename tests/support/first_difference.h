#pragma once
// Where two pictures first differ, for a failure message.

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <string>
#include <vector>

// "" when they are the same; else the size, or the first differing pixel and
// both of its colours.
inline std::string FirstDifference(const QImage& A, const QImage& B)
{
    if (A.size() != B.size())
        return "sizes differ";
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (A.pixel(x, y) != B.pixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(A.pixel(x, y) & 0xFFFFFF) + " instead of " +
                       std::to_string(B.pixel(x, y) & 0xFFFFFF);
    return {};
}

// "" when every pixel in which After differs from Before lies inside Damage;
// else the first one that does not. Both are 32-bit pictures of one size and
// format: a layer before and after a change.
inline std::string FirstChangeOutside(const QImage& Before, const QImage& After, const QRegion& Damage)
{
    if (Before.size() != After.size() || Before.format() != After.format() || Before.depth() != 32)
        return "the pictures are not comparable";
    const int w = Before.width();
    std::vector<uint8_t> inside(static_cast<size_t>(w) * static_cast<size_t>(Before.height()), 0);
    for (const QRect& r : Damage) {
        const QRect clipped = r.intersected(Before.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                inside[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 1;
    }
    for (int y = 0; y < Before.height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(Before.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(After.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (a[x] != b[x] && inside[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] == 0)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a[x] & 0xFFFFFF) +
                       " became " + std::to_string(b[x] & 0xFFFFFF) + " outside the damage";
    }
    return {};
}
