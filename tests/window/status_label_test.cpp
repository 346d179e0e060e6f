// A status label paints its own background, so that nothing behind it is
// repainted; it must still show exactly what a plain QLabel shows in its
// place, with and without a colour of its own, and after each change of
// text, colour, font or size.

#include "qt_test_app.h"
#include "window/status_label.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

constexpr QRgb kFormGrey = 0xC0C0C0;

QFont StatusFont()
{
    QFont font("Monospace");
    font.setPixelSize(11);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Colours as the form sets them: -1 leaves the form's grey showing.
void SetColour(QLabel& Label, int64_t Colour)
{
    if (Colour < 0) {
        Label.setAutoFillBackground(false);
        return;
    }
    QPalette pal = Label.palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(Colour)));
    Label.setPalette(pal);
    Label.setAutoFillBackground(true);
}

// A form-like parent (a plain grey it fills itself) with one label on it,
// set up as the window sets up its status labels.
struct TSide {
    explicit TSide(QLabel* L) : Label(L)
    {
        QPalette pal = Form.palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(kFormGrey));
        Form.setPalette(pal);
        Form.setAutoFillBackground(true);
        Form.resize(200, 40);
        Label->setParent(&Form);
        Label->setFont(StatusFont());
        Label->setAlignment(Qt::AlignCenter);
        Label->setTextFormat(Qt::PlainText);
        QPalette text = Label->palette();
        text.setColor(QPalette::WindowText, Qt::black);
        Label->setPalette(text);
    }

    // The form's pixels, the label with them.
    QImage Paint()
    {
        QImage image(Form.size(), QImage::Format_RGB32);
        image.fill(0x123456);
        Form.render(&image);
        return image;
    }

    QWidget Form;
    QLabel* Label;
};

std::string FirstDifference(const QImage& A, const QImage& B)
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

struct TLabels {
    explicit TLabels(QLabel* O = new TStatusLabel(QString()))
        : Plain(new QLabel), Ours(O), PlainSide(Plain), OursSide(Ours)
    {
    }

    void Apply(const std::function<void(QLabel&)>& Change)
    {
        Change(*Plain);
        Change(*Ours);
    }

    void ExpectSame(const std::string& What)
    {
        EXPECT_EQ(FirstDifference(OursSide.Paint(), PlainSide.Paint()), "") << What;
    }

    QLabel* Plain;
    QLabel* Ours;
    TSide PlainSide;
    TSide OursSide;
};

struct TStatusCase {
    const char* Text;
    int Width;
    int64_t Colour; // -1: none
};

TEST(StatusLabel, PaintsTheStatusTextsAsQLabelDoes)
{
    const TStatusCase cases[] = {
        {"0A row=24 col=01 key=00", 161, -1},
        {"41 row=05 col=12 key=61", 161, -1},
        {"00.0s", 35, -1},
        {"07.3s", 35, 0x00FFFF},
        {" >1h ", 35, 0xFFFF00},
        {"05%", 35, 0x808080},
        {"99%", 35, 0xFF0000},
        {"online", 65, 0x00FF00},
        {"online", 65, 0xFFFF00},
        {"logging", 65, 0x00FFFF},
        {"[000000]", 65, 0xFFFF00},
        {"[012345]", 65, -1},
        {"dtr rts cts dsr", 105, -1},
        {"DTR RTS CTS DSR", 105, 0x808080},
        {"too long a text for so narrow a label", 35, 0x00FF00},
        {"", 65, 0x00FF00},
    };
    const int height = QFontMetrics(StatusFont()).height();
    for (const TStatusCase& c : cases) {
        TLabels labels;
        labels.Apply([&](QLabel& L) {
            L.setGeometry(2, 2, c.Width, height);
            L.setText(QString::fromLatin1(c.Text));
            SetColour(L, c.Colour);
        });
        labels.ExpectSame(std::string("\"") + c.Text + "\" on " + std::to_string(c.Colour));
    }
}

// Each change shows as QLabel shows it.
TEST(StatusLabel, FollowsEachChangeAsQLabelDoes)
{
    const int height = QFontMetrics(StatusFont()).height();
    TLabels labels;
    labels.Apply([&](QLabel& L) {
        L.setGeometry(2, 2, 65, height);
        L.setText("online");
        SetColour(L, 0x00FF00);
    });
    labels.ExpectSame("first look");
    struct TStep {
        const char* Name;
        std::function<void(QLabel&)> Change;
    };
    const std::vector<TStep> steps = {
        {"lamp yellow", [](QLabel& L) { SetColour(L, 0xFFFF00); }},
        {"lamp green again", [](QLabel& L) { SetColour(L, 0x00FF00); }},
        {"lamp yellow again", [](QLabel& L) { SetColour(L, 0xFFFF00); }},
        {"no colour", [](QLabel& L) { SetColour(L, -1); }},
        {"new text", [](QLabel& L) { L.setText("logging"); }},
        {"black text turns blue",
         [](QLabel& L) {
             QPalette pal = L.palette();
             pal.setColor(QPalette::WindowText, Qt::blue);
             L.setPalette(pal);
         }},
        {"wider", [&](QLabel& L) { L.setGeometry(2, 2, 105, height); }},
        {"bigger font",
         [](QLabel& L) {
             QFont font = StatusFont();
             font.setPixelSize(14);
             L.setFont(font);
         }},
        {"left aligned", [](QLabel& L) { L.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); }},
        {"taller", [&](QLabel& L) { L.setGeometry(2, 2, 105, 3 * height); }},
        {"a tab", [](QLabel& L) { L.setText("a\tb"); }},
        {"right to left", [](QLabel& L) { L.setText(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD 12")); }},
        {"right aligned, indented",
         [](QLabel& L) {
             L.setAlignment(Qt::AlignRight | Qt::AlignTop);
             L.setIndent(7);
         }},
        {"margin", [](QLabel& L) { L.setMargin(3); }},
        {"framed",
         [](QLabel& L) {
             L.setIndent(-1);
             L.setFrameStyle(QFrame::Box | QFrame::Plain);
         }},
        {"word wrap",
         [](QLabel& L) {
             L.setText("two words");
             L.setWordWrap(true);
         }},
        {"a pixmap instead of text",
         [](QLabel& L) {
             QPixmap square(8, 8);
             square.fill(Qt::magenta);
             L.setPixmap(square);
         }},
        {"text again", [](QLabel& L) { L.setText("online"); }},
        {"automatic format, plain text", [](QLabel& L) { L.setTextFormat(Qt::AutoText); }},
        {"automatic format, rich text", [](QLabel& L) { L.setText("<b>on</b>line"); }},
        {"plain text again", [](QLabel& L) { L.setText("online"); }},
        {"disabled", [](QLabel& L) { L.setEnabled(false); }},
    };
    for (const TStep& step : steps) {
        labels.Apply(step.Change);
        labels.ExpectSame(step.Name);
    }
    // The form's grey shows through a label without a colour: a new grey
    // shows too.
    for (TSide* side : {&labels.PlainSide, &labels.OursSide}) {
        QPalette pal = side->Form.palette();
        pal.setColor(QPalette::Window, QColor(0x40, 0x50, 0x60));
        side->Form.setPalette(pal);
    }
    labels.ExpectSame("the form turns blue-grey");
}

// The cursor block: "_" in the screen font, coloured as its background,
// moved from cell to cell; each place shows the block a QLabel filling its
// background paints.
TEST(StatusLabel, PaintsTheCursorBlockAsQLabelDoes)
{
    TLabels labels(new TCursorBlock(QString()));
    labels.Apply([](QLabel& L) {
        QFont font("Monospace");
        font.setPixelSize(16);
        font.setStyleHint(QFont::TypeWriter);
        L.setFont(font);
        L.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        L.setTextFormat(Qt::AutoText); // as the window leaves it
        L.setText("_");
        L.resize(10, 19);
        QPalette pal = L.palette();
        pal.setColor(QPalette::Window, Qt::red);
        pal.setColor(QPalette::WindowText, Qt::red);
        L.setPalette(pal);
    });
    labels.Plain->setAutoFillBackground(true);
    for (int cell = 0; cell < 4; ++cell) {
        labels.Apply([&](QLabel& L) { L.move(10 * cell, 5); });
        labels.ExpectSame("cell " + std::to_string(cell));
    }
}

} // namespace
