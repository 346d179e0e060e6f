// The drawing operations of the graphics layer, written on the image bits.
//
// Every operation costs work bounded by the layer, never by the device's
// numbers: coordinates may be anywhere in the 32-bit range, so lines are
// clipped before they are stepped, arcs and wide strokes are drawn row by row
// over the visible rows only, and every sum that could overflow 32 bits is
// taken in 64 bits (line stepping keeps its products below 2^64 too).
//
// Pixel rules (where the drawing is ours to settle):
// - Pixel (x, y) has its centre at the integer point (x, y).
// - A line of pen width 1 or less (0 and negative widths included) is one
//   pixel wide and paints both end points. Along its major axis it paints
//   every coordinate between the ends; the minor coordinate is the exact one
//   rounded to nearest, ties away from the end that comes first in (x, y)
//   order, so a line has the same pixels whichever way it is drawn.
// - A wider pen paints every pixel whose centre lies strictly within half the
//   width of the segment (round ends). An even width is centred half a pixel
//   right of and below the coordinates, so a horizontal or vertical stroke is
//   exactly Width pixels thick. This holds at any width: a pen wider than the
//   layer simply covers what it reaches; the rows are still visited only once.
// - An arc lies on the ellipse inscribed in its rectangle through the pixel
//   centres: centre ((X1+X2)/2, (Y1+Y2)/2), semi-axes |X2-X1|/2 and
//   |Y2-Y1|/2, so it touches the columns X1 and X2 and the rows Y1 and Y2.
//   A thin arc paints, for every column, the rows nearest to the curve and,
//   for every row, the columns nearest to it (an 8-connected outline at any
//   slope). A wider arc paints the ring strictly between the ellipses with
//   the semi-axes grown and shrunk by half the width, with round ends.
//   A pixel belongs to the arc when its direction from the ellipse's centre
//   lies in the clockwise sweep between the two radial directions.
// - The flood fill is four-connected, so it does not leak through the
//   diagonal steps of a one-pixel outline.

#include "terminal/graphics.h"
#include "terminal/pixel_ops.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Black is the layer's transparency: stored as 0x00000000; every other
// colour is opaque.
uint32_t LayerPixel(TColor C)
{
    return (C & 0xFFFFFF) == 0 ? 0u : ColorToRgb(C);
}

// Direct access to a 32-bit layer; all writes are clipped here, and the
// box of what was written is added to Damage and to Ink when the canvas
// goes.
class TCanvas {
public:
    TCanvas(QImage& Image, QRect& Damage, QRect& Ink) : Damage(Damage), Ink(Ink)
    {
        if (Image.isNull() || Image.depth() != 32)
            return;
        W = Image.width();
        H = Image.height();
        Bits = reinterpret_cast<uint32_t*>(Image.bits());
        Stride = Image.bytesPerLine() / 4;
    }
    ~TCanvas()
    {
        if (MinX > MaxX)
            return;
        const QRect box(QPoint(static_cast<int>(MinX), static_cast<int>(MinY)),
                        QPoint(static_cast<int>(MaxX), static_cast<int>(MaxY)));
        Damage |= box;
        Ink |= box;
    }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    bool Inside(int64_t X, int64_t Y) const { return X >= 0 && Y >= 0 && X < W && Y < H; }
    uint32_t* Row(int64_t Y) const { return Bits + Y * Stride; }
    void Set(int64_t X, int64_t Y, uint32_t P) const
    {
        if (Inside(X, Y)) {
            Row(Y)[X] = P;
            Touch(X, Y, X);
        }
    }
    // Pixels X1..X2 of row Y (inside the layer) were written.
    void Touch(int64_t X1, int64_t Y, int64_t X2) const
    {
        MinX = std::min(MinX, X1);
        MaxX = std::max(MaxX, X2);
        MinY = std::min(MinY, Y);
        MaxY = std::max(MaxY, Y);
    }
    // The integer x strictly between Lo and Hi on row Y.
    template <typename Keep>
    void OpenSpan(int64_t Y, double Lo, double Hi, uint32_t P, Keep&& Keeps) const
    {
        if (Y < 0 || Y >= H || !(Lo < Hi))
            return;
        const double first = std::max(std::floor(Lo) + 1.0, 0.0);
        const double last = std::min(std::ceil(Hi) - 1.0, static_cast<double>(W - 1));
        if (first > last)
            return;
        uint32_t* row = Row(Y);
        for (auto x = static_cast<int64_t>(first); x <= static_cast<int64_t>(last); ++x)
            if (Keeps(x, Y))
                row[x] = P;
        Touch(static_cast<int64_t>(first), Y, static_cast<int64_t>(last));
    }

    int64_t W = 0;
    int64_t H = 0;

private:
    uint32_t* Bits = nullptr;
    int64_t Stride = 0;
    QRect& Damage;
    QRect& Ink;
    mutable int64_t MinX = INT64_MAX, MinY = INT64_MAX, MaxX = INT64_MIN, MaxY = INT64_MIN;
};

constexpr auto KeepAll = [](int64_t, int64_t) { return true; };

// A one-pixel line, clipped to the layer before it is stepped.
void ThinLine(const TCanvas& C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint32_t P)
{
    // Differences of 32-bit ends need 33 bits.
    int64_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    if (x2 < x1 || (x2 == x1 && y2 < y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const bool xMajor = x2 - x1 >= std::llabs(y2 - y1);
    // u is the major coordinate, v the minor one.
    const int64_t u1 = xMajor ? x1 : y1, v1 = xMajor ? y1 : x1;
    const int64_t du = xMajor ? x2 - x1 : y2 - y1, dv = xMajor ? y2 - y1 : x2 - x1;
    const int64_t su = du < 0 ? -1 : 1, sv = dv < 0 ? -1 : 1;
    const int64_t adu = std::llabs(du), adv = std::llabs(dv);
    const int64_t uLimit = xMajor ? C.W : C.H, vLimit = xMajor ? C.H : C.W;
    if (uLimit == 0 || vLimit == 0)
        return;

    // Step i paints (u1 + su*i, v1 + sv*Off(i)); Off never decreases.
    // Off(i) = floor((2*i*adv + adu) / (2*adu)), i*adv rounded to nearest with
    // ties up. With 32-bit ends, i and adv are below 2^32, so i*adv fits in 64
    // unsigned bits while 2*i*adv does not: take quotient and remainder of
    // i*adv and round with the remainder instead.
    auto off = [&](int64_t i) -> int64_t {
        if (adu == 0)
            return 0;
        const uint64_t product = static_cast<uint64_t>(i) * static_cast<uint64_t>(adv);
        const uint64_t quotient = product / static_cast<uint64_t>(adu);
        const uint64_t remainder = product % static_cast<uint64_t>(adu);
        return static_cast<int64_t>(quotient + (2 * remainder >= static_cast<uint64_t>(adu) ? 1 : 0));
    };

    int64_t i0 = 0, i1 = adu;
    if (su > 0) {
        i0 = std::max(i0, -u1);
        i1 = std::min(i1, uLimit - 1 - u1);
    } else {
        i0 = std::max(i0, u1 - (uLimit - 1));
        i1 = std::min(i1, u1);
    }
    if (i0 > i1)
        return;
    const int64_t offLo = sv > 0 ? -v1 : v1 - (vLimit - 1);
    const int64_t offHi = sv > 0 ? vLimit - 1 - v1 : v1;
    // The first step whose Off reaches offLo and the last one not past offHi.
    int64_t lo = i0, hi = i1 + 1;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (off(mid) >= offLo)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t first = lo;
    lo = i0 - 1;
    hi = i1;
    while (lo < hi) {
        const int64_t mid = hi - (hi - lo) / 2;
        if (off(mid) <= offHi)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int64_t last = lo;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t u = u1 + su * i, v = v1 + sv * off(i);
        if (xMajor)
            C.Set(u, v, P);
        else
            C.Set(v, u, P);
    }
}

// The x interval of row Y inside the disc of radius R around (Cx, Cy).
bool DiscRow(double Cx, double Cy, double R, double Y, double& Lo, double& Hi)
{
    const double dy = std::abs(Y - Cy);
    if (dy >= R)
        return false;
    const double h = std::sqrt((R - dy) * (R + dy));
    Lo = Cx - h;
    Hi = Cx + h;
    return true;
}

void FillDisc(const TCanvas& C, double Cx, double Cy, double R, uint32_t P)
{
    const double top = std::max(std::floor(Cy - R), 0.0);
    const double bottom = std::min(std::ceil(Cy + R), static_cast<double>(C.H - 1));
    for (double y = top; y <= bottom; ++y) {
        double lo, hi;
        if (DiscRow(Cx, Cy, R, y, lo, hi))
            C.OpenSpan(static_cast<int64_t>(y), lo, hi, P, KeepAll);
    }
}

// Narrows [Lo, Hi] to the x with Min < K*x + M < Max; false when empty.
bool Narrow(double K, double M, double Min, double Max, double& Lo, double& Hi)
{
    if (K == 0)
        return M > Min && M < Max;
    double a = (Min - M) / K, b = (Max - M) / K;
    if (a > b)
        std::swap(a, b);
    Lo = std::max(Lo, a);
    Hi = std::min(Hi, b);
    return Lo < Hi;
}

// A stroke of width Width > 1: the capsule of radius Width/2 around the
// segment, drawn one visible row at a time. The capsule is convex, so each row
// meets it in one interval: the union of the rows of its two end discs and of
// the rectangle between them.
void WideLine(const TCanvas& C, int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int32_t Width, uint32_t P)
{
    const double r = Width / 2.0;
    const double shift = Width % 2 == 0 ? 0.5 : 0.0;
    const double ax = static_cast<double>(X1) + shift, ay = static_cast<double>(Y1) + shift;
    const double bx = static_cast<double>(X2) + shift, by = static_cast<double>(Y2) + shift;
    const double len = std::hypot(bx - ax, by - ay);
    const double ux = len > 0 ? (bx - ax) / len : 0, uy = len > 0 ? (by - ay) / len : 0;

    const double top = std::max(std::floor(std::min(ay, by) - r), 0.0);
    const double bottom = std::min(std::ceil(std::max(ay, by) + r), static_cast<double>(C.H - 1));
    for (double y = top; y <= bottom; ++y) {
        double lo = INFINITY, hi = -INFINITY, l, h;
        if (DiscRow(ax, ay, r, y, l, h)) {
            lo = std::min(lo, l);
            hi = std::max(hi, h);
        }
        if (DiscRow(bx, by, r, y, l, h)) {
            lo = std::min(lo, l);
            hi = std::max(hi, h);
        }
        if (len > 0) {
            // Along the segment: 0 < (x-ax)*ux + (y-ay)*uy < len; across it:
            // -r < -(x-ax)*uy + (y-ay)*ux < r.
            l = -INFINITY;
            h = INFINITY;
            if (Narrow(ux, -ax * ux + (y - ay) * uy, 0, len, l, h)
                && Narrow(-uy, ax * uy + (y - ay) * ux, -r, r, l, h)) {
                lo = std::min(lo, l);
                hi = std::max(hi, h);
            }
        }
        C.OpenSpan(static_cast<int64_t>(y), lo, hi, P, KeepAll);
    }
}

void StrokeLine(const TCanvas& C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width, uint32_t P)
{
    if (Width <= 1)
        ThinLine(C, X1, Y1, X2, Y2, P);
    else
        WideLine(C, X1, Y1, X2, Y2, Width, P);
}

// The direction of a compass angle, as the radial point 1000 pixels from the
// centre gives it (truncated toward zero, as the arc's callers expect).
struct TRay {
    int64_t X;
    int64_t Y;
};

TRay CompassRay(float Deg)
{
    const auto a = static_cast<float>(static_cast<double>(Deg) * std::numbers::pi / 180.0 - std::numbers::pi / 2.0);
    return {static_cast<int64_t>(std::trunc(1000.0 * std::cos(static_cast<double>(a)))),
            static_cast<int64_t>(std::trunc(1000.0 * std::sin(static_cast<double>(a))))};
}

int64_t Cross(int64_t Ax, int64_t Ay, int64_t Bx, int64_t By)
{
    return Ax * By - Ay * Bx;
}

// The clockwise sweep (on the screen, y down) from direction S to direction
// E; the whole turn when both point the same way. Exact integer tests.
class TSweep {
public:
    TSweep(TRay S, TRay E) : S(S), E(E)
    {
        const int64_t c = Cross(S.X, S.Y, E.X, E.Y);
        Whole = c == 0 && S.X * E.X + S.Y * E.Y > 0;
        Narrow = c > 0;
    }
    bool Whole = false;
    // Dx, Dy: a direction from the centre (any scale).
    bool Contains(int64_t Dx, int64_t Dy) const
    {
        if (Whole || (Dx == 0 && Dy == 0))
            return true;
        const bool afterStart = Cross(S.X, S.Y, Dx, Dy) >= 0;
        const bool beforeEnd = Cross(Dx, Dy, E.X, E.Y) >= 0;
        return Narrow ? afterStart && beforeEnd : afterStart || beforeEnd;
    }

private:
    TRay S, E;
    bool Narrow = false; // the sweep is less than half a turn
};

int64_t RoundToPixel(double V)
{
    return static_cast<int64_t>(std::floor(V + 0.5));
}

} // namespace

void TGraphics::AddDamage(int64_t L, int64_t T, int64_t R, int64_t B)
{
    L = std::max<int64_t>(L, 0);
    T = std::max<int64_t>(T, 0);
    R = std::min<int64_t>(R, Layer.width());
    B = std::min<int64_t>(B, Layer.height());
    if (L < R && T < B)
        Damage |= QRect(static_cast<int>(L), static_cast<int>(T), static_cast<int>(R - L), static_cast<int>(B - T));
}

void TGraphics::GfxClear(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const int64_t l = std::min<int64_t>(X1, X2), t = std::min<int64_t>(Y1, Y2);
    const int64_t r = std::max<int64_t>(X1, X2) + 1, b = std::max<int64_t>(Y1, Y2) + 1;
    FillRect(Layer, l, t, r, b, 0);
    AddDamage(l, t, r, b);
    if (l <= 0 && t <= 0 && r >= Layer.width() && b >= Layer.height()) {
        Painted = false;
        InkBounds = QRect();
    }
}

void TGraphics::GfxInk(int32_t R, int32_t G, int32_t B, int32_t Width)
{
    R = std::clamp(R, 0, 255);
    G = std::clamp(G, 0, 255);
    B = std::clamp(B, 0, 255);
    PenColor = R + 256 * G + 65536 * B;
    PenWidth = Width;
}

void TGraphics::GfxLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    GfxMoveTo(X1, Y1);
    GfxDrawTo(X2, Y2);
}

void TGraphics::GfxMoveTo(int32_t X, int32_t Y)
{
    PenX = X;
    PenY = Y;
}

void TGraphics::GfxDrawTo(int32_t X, int32_t Y)
{
    const uint32_t p = LayerPixel(PenColor);
    Painted = Painted || p != 0;
    StrokeLine(TCanvas(Layer, Damage, InkBounds), PenX, PenY, X, Y, PenWidth, p);
    PenX = X;
    PenY = Y;
}

void TGraphics::GfxPlot(int32_t X, int32_t Y)
{
    const uint32_t p = LayerPixel(PenColor);
    Painted = Painted || p != 0;
    TCanvas(Layer, Damage, InkBounds).Set(X, Y, p);
}

void TGraphics::GfxArc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, float StartDeg, float EndDeg)
{
    const TCanvas c(Layer, Damage, InkBounds);
    if (c.W == 0 || c.H == 0)
        return;
    const uint32_t p = LayerPixel(PenColor);
    Painted = Painted || p != 0;
    const TSweep sweep(CompassRay(StartDeg), CompassRay(EndDeg));
    // Twice the centre, so directions from it stay integers.
    const int64_t sx = int64_t{X1} + X2, sy = int64_t{Y1} + Y2;
    const double cx = static_cast<double>(sx) / 2, cy = static_cast<double>(sy) / 2;
    const double a = static_cast<double>(std::llabs(int64_t{X2} - X1)) / 2;
    const double b = static_cast<double>(std::llabs(int64_t{Y2} - Y1)) / 2;
    auto onArc = [&](int64_t x, int64_t y) { return sweep.Contains(2 * x - sx, 2 * y - sy); };

    if (PenWidth <= 1) {
        auto plot = [&](int64_t x, int64_t y) {
            if (c.Inside(x, y) && onArc(x, y))
                c.Set(x, y, p);
        };
        if (a == 0 && b == 0)
            plot(X1, Y1);
        if (a > 0) {
            const int64_t first = std::max<int64_t>(std::min(X1, X2), 0);
            const int64_t last = std::min<int64_t>(std::max(X1, X2), c.W - 1);
            for (int64_t x = first; x <= last; ++x) {
                const double dx = std::abs(static_cast<double>(x) - cx);
                const double ey = b * std::sqrt(std::max((a - dx) * (a + dx), 0.0)) / a;
                plot(x, RoundToPixel(cy - ey));
                plot(x, RoundToPixel(cy + ey));
            }
        }
        if (b > 0) {
            const int64_t first = std::max<int64_t>(std::min(Y1, Y2), 0);
            const int64_t last = std::min<int64_t>(std::max(Y1, Y2), c.H - 1);
            for (int64_t y = first; y <= last; ++y) {
                const double dy = std::abs(static_cast<double>(y) - cy);
                const double ex = a * std::sqrt(std::max((b - dy) * (b + dy), 0.0)) / b;
                plot(RoundToPixel(cx - ex), y);
                plot(RoundToPixel(cx + ex), y);
            }
        }
        return;
    }

    const double r = PenWidth / 2.0;
    const double ao = a + r, bo = b + r, ai = a - r, bi = b - r;
    const bool hole = ai > 0 && bi > 0;
    const double top = std::max(std::floor(cy - bo), 0.0);
    const double bottom = std::min(std::ceil(cy + bo), static_cast<double>(c.H - 1));
    for (double y = top; y <= bottom; ++y) {
        const double dy = std::abs(y - cy);
        if (dy >= bo)
            continue;
        const double xo = ao * std::sqrt((bo - dy) * (bo + dy)) / bo;
        const auto row = static_cast<int64_t>(y);
        if (hole && dy < bi) {
            const double xi = ai * std::sqrt((bi - dy) * (bi + dy)) / bi;
            c.OpenSpan(row, cx - xo, cx - xi, p, onArc);
            c.OpenSpan(row, cx + xi, cx + xo, p, onArc);
        } else {
            c.OpenSpan(row, cx - xo, cx + xo, p, onArc);
        }
    }
    if (sweep.Whole || a == 0 || b == 0)
        return;
    // Round ends where the two rays meet the ellipse.
    for (const TRay v : {CompassRay(StartDeg), CompassRay(EndDeg)}) {
        const double kx = static_cast<double>(v.X) / a, ky = static_cast<double>(v.Y) / b;
        const double t = 1 / std::sqrt(kx * kx + ky * ky);
        FillDisc(c, cx + t * static_cast<double>(v.X), cy + t * static_cast<double>(v.Y), r, p);
    }
}

void TGraphics::GfxFill(int32_t X, int32_t Y)
{
    const TCanvas c(Layer, Damage, InkBounds);
    if (!c.Inside(X, Y))
        return;
    const uint32_t border = LayerPixel(PenColor);
    Painted = Painted || border != 0;
    if (c.Row(Y)[X] == border)
        return;
    // Scan-line fill with its own stack on the heap: each seed fills the run
    // it lies in and pushes one seed per run of unfilled pixels above and
    // below. Filled pixels take the border colour, so nothing is visited twice.
    struct TSeed {
        int32_t X, Y;
    };
    std::vector<TSeed> stack{{X, Y}};
    while (!stack.empty()) {
        const TSeed s = stack.back();
        stack.pop_back();
        uint32_t* row = c.Row(s.Y);
        if (row[s.X] == border)
            continue;
        int32_t l = s.X, r = s.X;
        while (l > 0 && row[l - 1] != border)
            --l;
        while (r + 1 < c.W && row[r + 1] != border)
            ++r;
        std::fill(row + l, row + r + 1, border);
        c.Touch(l, s.Y, r);
        for (const int32_t ny : {s.Y - 1, s.Y + 1}) {
            if (ny < 0 || ny >= c.H)
                continue;
            const uint32_t* next = c.Row(ny);
            bool inRun = false;
            for (int32_t x = l; x <= r; ++x) {
                const bool open = next[x] != border;
                if (open && !inRun)
                    stack.push_back({x, ny});
                inRun = open;
            }
        }
    }
}

void TGraphics::GfxScroll(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t DX, int32_t DY)
{
    if (DX == 0 && DY == 0)
        return;
    // The rectangle is clipped first: content beyond the layer does not exist,
    // so nothing is scrolled in from there and the uncovered strips lie inside.
    const int64_t L = std::max<int64_t>(std::min(X1, X2), 0);
    const int64_t R = std::min<int64_t>(int64_t{std::max(X1, X2)} + 1, Layer.width());
    const int64_t T = std::max<int64_t>(std::min(Y1, Y2), 0);
    const int64_t B = std::min<int64_t>(int64_t{std::max(Y1, Y2)} + 1, Layer.height());
    if (L >= R || T >= B)
        return;
    AddDamage(L, T, R, B);
    // What the rectangle holds moves inside it.
    const QRect area(static_cast<int>(L), static_cast<int>(T), static_cast<int>(R - L), static_cast<int>(B - T));
    if (InkBounds.intersects(area))
        InkBounds |= area;
    const int64_t dx = DX, dy = DY;
    // A move by the whole width or height leaves nothing of the content.
    if (std::llabs(dx) >= R - L || std::llabs(dy) >= B - T) {
        FillRect(Layer, L, T, R, B, 0);
        return;
    }
    const int64_t srcX = dx < 0 ? L - dx : L, dstX = dx < 0 ? L : L + dx;
    const int64_t srcY = dy < 0 ? T - dy : T, dstY = dy < 0 ? T : T + dy;
    CopyRect(Layer, srcX, srcY, R - L - std::llabs(dx), B - T - std::llabs(dy), dstX, dstY);
    if (dx < 0)
        FillRect(Layer, R + dx, T, R, B, 0);
    else if (dx > 0)
        FillRect(Layer, L, T, L + dx, B, 0);
    if (dy < 0)
        FillRect(Layer, L, B + dy, R, B, 0);
    else if (dy > 0)
        FillRect(Layer, L, T, R, T + dy, 0);
}
