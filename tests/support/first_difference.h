#pragma once
// Where two pictures first differ, for a failure message.

#include <QImage>

#include <string>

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
