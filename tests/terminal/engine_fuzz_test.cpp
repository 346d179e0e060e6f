// Megabytes of random and structured device bytes through the whole receive
// road: nothing may crash or hang, and the state must stay inside its
// ranges whatever arrives.

#include "support/first_difference.h"
#include "support/terminal_rig.h"

#include <QPainter>

#include <cstring>
#include <random>

namespace {

[[maybe_unused]] auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QGuiApplication>);

// Numbers a device could send: small, at the edges of the screen and of
// the layer, and at the edges of 32 bits and beyond.
std::string Number(std::mt19937& Rng)
{
    static const char* const edges[] = {"0", "1", "24", "25", "80", "81", "-1", "799", "2147483647",
                                        "2147483648", "-2147483648", "-2147483649", "99999999999999999999",
                                        "1e9", "1e40", "-1e40", "inf", "nan", "+5", "0.5", "", "007"};
    if (Rng() % 3 == 0)
        return edges[Rng() % std::size(edges)];
    return std::to_string(static_cast<int>(Rng() % 900) - 50);
}

std::string StructuredPiece(std::mt19937& Rng)
{
    static const char* const csiFinals = "ABCDHfJKLMP@XmnrhlSTZq";
    static const char* const keywords[] = {"CLEAR", "INK", "LINE", "PLOT", "ARC", "FILL", "MOVETO", "DRAWTO",
                                           "SCROLL", "c", "i", "l", "p", "a", "f", "m", "d", "s", "?", "X"};
    switch (Rng() % 10) {
    case 0:
    case 1: {
        std::string s = "\x1b[";
        if (Rng() % 4 == 0)
            s += '?';
        for (int n = static_cast<int>(Rng() % 4); n > 0; --n)
            s += Number(Rng) + (n > 1 ? ";" : "");
        return s + csiFinals[Rng() % 22];
    }
    case 2: {
        std::string s = "\x10";
        s += keywords[Rng() % std::size(keywords)];
        for (int n = static_cast<int>(Rng() % 8); n > 0; --n)
            s += (Rng() % 2 ? " " : ",") + Number(Rng);
        return s + (Rng() % 10 ? "\r" : "") + (Rng() % 2 ? "\n" : "");
    }
    case 3:
        return std::string("\x1b") + "78DEM[x"[Rng() % 7];
    case 4:
        return "\r\n";
    case 5:
        return std::string(1, "\t\b\x07\x0b\x0c\x05\x00\x7f"[Rng() % 8]);
    default: {
        std::string s;
        for (int n = static_cast<int>(Rng() % 60); n > 0; --n)
            s += static_cast<char>(32 + Rng() % 224);
        return s;
    }
    }
}

// Structured pieces up to at least Size bytes.
std::string StructuredStream(std::mt19937& Rng, size_t Size)
{
    std::string bytes;
    while (bytes.size() < Size)
        bytes += StructuredPiece(Rng);
    return bytes;
}

void ExpectSane(const TTermRig& R)
{
    const auto& c = R.Term.Cursor;
    ASSERT_GE(c.CurCol, 1);
    ASSERT_LE(c.CurCol, 81);
    ASSERT_GE(c.CurRow, 1);
    ASSERT_LE(c.CurRow, 24);
    ASSERT_GE(c.ScrollTop, 1);
    ASSERT_LT(c.ScrollTop, c.ScrollBottom);
    ASSERT_LE(c.ScrollBottom, 24);
    ASSERT_GE(R.Term.Attr.FgIndex, 0);
    ASSERT_LE(R.Term.Attr.FgIndex, 7);
    ASSERT_GE(R.Term.Attr.BgIndex, 0);
    ASSERT_LE(R.Term.Attr.BgIndex, 7);
    ASSERT_LE(R.Term.BellCount.load(), 16);
    const int m = R.Term.MouseMode;
    ASSERT_TRUE(m == 0 || m == 1 || m == 16 || m == 256 || m == 257 || m == 272 || m == 4096 || m == 4097 ||
                m == 4112)
        << m;
    for (int r = 1; r <= kScreenRows; ++r)
        for (int col = 1; col <= kScreenCols; ++col)
            ASSERT_TRUE(R.Term.TextShadow[r][col] >= 32 && R.Term.TextShadow[r][col] <= 126);
    ASSERT_EQ(R.Term.Image1.size(), QSize(R.Term.TextAreaWidth(), R.Term.TextAreaHeight()));
    ASSERT_EQ(R.Term.Image2.size(), R.Term.Image1.size());
}

// Plays Bytes in chunks of random size, each inside a batch as the main
// loop does, taking replies as the serial worker would.
void Play(TTermRig& R, const std::string& Bytes, std::mt19937& Rng)
{
    for (size_t pos = 0; pos < Bytes.size();) {
        const size_t n = std::min<size_t>(Bytes.size() - pos, 1 + Rng() % 4000);
        {
            TTerminalBatch batch(R.Term);
            for (size_t i = pos; i < pos + n; ++i) {
                R.Term.Feed(static_cast<uint8_t>(Bytes[i]));
                R.Drain();
            }
        }
        pos += n;
        R.Term.BellCount.store(0);
        R.Host.DiagText.clear(); // taken, as standard output takes them
        ExpectSane(R);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

struct TFuzzRig : TTermRig {
    TFuzzRig() { Host.DiagLines = true; }
};

TEST(EngineFuzz, RandomBytes)
{
    std::mt19937 rng(1);
    std::string bytes(2 << 20, '\0');
    for (char& b : bytes)
        b = static_cast<char>(rng());
    TFuzzRig r;
    Play(r, bytes, rng);
}

TEST(EngineFuzz, StructuredBytes)
{
    std::mt19937 rng(2);
    const std::string bytes = StructuredStream(rng, 2u << 20);
    TFuzzRig r;
    Play(r, bytes, rng);
}

// Image1 as the screen shows it: painted by the engine, each row from where
// the row map holds it.
QImage InScreenOrder(TTerminal& Term)
{
    QImage out(Term.Image1.size(), Term.Image1.format());
    QPainter painter(&out);
    Term.PaintText(painter, out.rect());
    return out;
}

// The road the pump takes (FeedRun's runs, in batches whose pixels are put
// off) and the long road (each byte but ENQ through VTInterpret,
// GfxInterpret and PutChar with every pixel in place at once) must leave
// the same terminal: the same pixels on both layers, text, cursor,
// attributes and sequence in progress, and the same replies, ACK for each
// ENQ. The pump's terminal is painted, as the window's is, so its rows stay
// wherever the scrolls put them from one batch to the next.
TEST(EngineFuzz, BatchedFeedMatchesTheLongRoad)
{
    std::mt19937 rng(3);
    std::string bytes;
    while (bytes.size() < (256u << 10))
        bytes += rng() % 8 == 0 ? std::string(1, static_cast<char>(rng())) : StructuredPiece(rng);
    TFuzzRig fast, slow;
    InScreenOrder(fast.Term); // painted once, as the window paints it
    bool mapped = false;
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t n = std::min<size_t>(bytes.size() - pos, 1 + rng() % 3000);
        {
            TTerminalBatch batch(fast.Term);
            const auto* run = reinterpret_cast<const uint8_t*>(bytes.data());
            for (size_t i = pos; i < pos + n;)
                i += static_cast<size_t>(fast.Term.FeedRun(run + i, static_cast<int32_t>(pos + n - i), 1));
        }
        for (size_t i = pos; i < pos + n; ++i) {
            if (bytes[i] == '\x05') {
                slow.Host.SendReply("\x06");
                continue;
            }
            if (!slow.Term.Vt.VTInterpret(static_cast<uint8_t>(bytes[i])))
                continue;
            for (const uint8_t b : slow.Term.Vt.Handed)
                for (const uint8_t c : slow.Term.GfxInterpret(b))
                    slow.Term.PutChar(c);
        }
        pos += n;
        ASSERT_EQ(fast.Sent(), slow.Sent()) << "replies differ after byte " << pos;
        fast.Drain();
        slow.Drain();
        fast.Term.BellCount.store(0);
        slow.Term.BellCount.store(0);
        mapped = mapped || !fast.Term.RowsInOrder();
        ASSERT_TRUE(InScreenOrder(fast.Term) == slow.Term.Image1) << "text layer differs after byte " << pos;
        ASSERT_TRUE(fast.Term.Image2 == slow.Term.Image2) << "graphics layer differs after byte " << pos;
        ASSERT_TRUE(fast.Term.TextShadow == slow.Term.TextShadow) << "text differs after byte " << pos;
        ASSERT_EQ(fast.Term.Cursor.CurCol, slow.Term.Cursor.CurCol) << pos;
        ASSERT_EQ(fast.Term.Cursor.CurRow, slow.Term.Cursor.CurRow) << pos;
        ASSERT_EQ(fast.Term.Cursor.LastChar, slow.Term.Cursor.LastChar) << pos;
        ASSERT_EQ(fast.Term.Attr.FgIndex, slow.Term.Attr.FgIndex) << pos;
        ASSERT_EQ(fast.Term.Attr.BgIndex, slow.Term.Attr.BgIndex) << pos;
        ASSERT_EQ(fast.Term.Attr.TextStyle, slow.Term.Attr.TextStyle) << pos;
        ASSERT_EQ(fast.Term.Vt.InEscape, slow.Term.Vt.InEscape) << pos;
        ASSERT_EQ(fast.Term.Vt.EscBuffer, slow.Term.Vt.EscBuffer) << pos;
        ASSERT_EQ(fast.Term.Gfx.Visible, slow.Term.Gfx.Visible) << pos;
    }
    EXPECT_TRUE(mapped) << "the stream never left the rows out of order";
}

// The window repaints only what the engine reports as damaged, so every
// pixel of either layer that changes in a tick must lie in the damage taken
// after it. Ticks run as the main loop runs them: each tick's bytes through
// FeedRun in one batch, the ring nearly full over runs of ticks, and the
// held-back cells drawn after the pump once the flag is clear or the ring
// has run empty. The text layer is compared as the window paints it,
// through the row map.
TEST(EngineFuzz, EveryChangedPixelLiesInTheDamage)
{
    std::mt19937 rng(4);
    const std::string bytes = StructuredStream(rng, 256u << 10);
    TFuzzRig r;
    QImage text = InScreenOrder(r.Term);
    QImage gfx = r.Term.Image2.copy();
    QImage transparent(gfx.size(), gfx.format());
    transparent.fill(0);
    r.Term.TakeDamage();
    int nearlyFullTicks = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        if (rng() % 6 == 0)
            r.Term.RxNearlyFull = !r.Term.RxNearlyFull;
        nearlyFullTicks += r.Term.RxNearlyFull;
        const size_t n = std::min<size_t>(bytes.size() - pos, 1 + rng() % 600);
        {
            TTerminalBatch batch(r.Term);
            const auto* run = reinterpret_cast<const uint8_t*>(bytes.data());
            for (size_t i = pos; i < pos + n;)
                i += static_cast<size_t>(r.Term.FeedRun(run + i, static_cast<int32_t>(pos + n - i), 1));
        }
        pos += n;
        r.Drain();
        r.Term.BellCount.store(0);
        if (!r.Term.RxNearlyFull || rng() % 4 == 0)
            r.Term.DrawSkippedCells();
        const QRegion damage = r.Term.TakeDamage();
        const QImage shown = InScreenOrder(r.Term);
        ASSERT_EQ(FirstChangeOutside(text, shown, damage), "") << "text layer, after byte " << pos;
        ASSERT_EQ(FirstChangeOutside(gfx, r.Term.Image2, damage), "") << "graphics layer, after byte " << pos;
        // The window composes the graphics layer only inside its ink bounds.
        ASSERT_EQ(FirstChangeOutside(transparent, r.Term.Image2, r.Term.Gfx.InkBounds), "")
            << "a graphics pixel outside the ink bounds, after byte " << pos;
        text = shown;
        gfx = r.Term.Image2.copy();
    }
    EXPECT_GT(nearlyFullTicks, 0);
}

// Some fonts give cells whose glyphs spill far; drawing must still stay
// inside the layer.
TEST(EngineFuzz, StructuredBytesAtOtherFonts)
{
    for (const int px : {6, 31}) {
        std::mt19937 rng(static_cast<unsigned>(px));
        const std::string bytes = StructuredStream(rng, 256u << 10);
        TFuzzRig r;
        QFont font("DejaVu Sans Mono");
        font.setPixelSize(px);
        r.Term.SetScreenFont(font);
        r.Term.ResetTerminal(1);
        Play(r, bytes, rng);
    }
}

} // namespace
