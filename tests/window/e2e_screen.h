#pragma once
// Looking at a screenshot of the whole screen in the end-to-end tests.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>

// The bounding box of the pixels of Image inside Area that Match accepts.
inline QRect BoxOf(const QImage& Image, const QRect& Area, const std::function<bool(QRgb)>& Match)
{
    QRect box;
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Match(Image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

inline bool AnyPixel(const QImage& Image, const QRect& Area, const std::function<bool(QRgb)>& Match)
{
    return !BoxOf(Image, Area, Match).isEmpty();
}

inline bool IsRgb(QRgb Pixel, uint32_t Rgb) { return (Pixel & 0xFFFFFFu) == (Rgb & 0xFFFFFFu); }
