// The status labels and the cursor block paint their own background, so
// that nothing behind them is repainted; on the real window, in each state
// the status line shows, each must still show exactly what a plain QLabel
// with its properties shows in its place.

#include "support/first_difference.h"
#include "window/form_rig.h"
#include "window/status_label.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

// The place of Label on its parent painted with Label there, and then with a
// plain QLabel of the same properties there instead (filling its background
// when FillsBackground); "" when the two pictures are the same.
std::string DifferenceFromPlainLabel(QLabel& Label, bool FillsBackground)
{
    QWidget& parent = *Label.parentWidget();
    QLabel plain(&parent);
    plain.setGeometry(Label.geometry());
    plain.setFont(Label.font());
    plain.setPalette(Label.palette());
    plain.setAlignment(Label.alignment());
    plain.setTextFormat(Label.textFormat());
    plain.setFrameStyle(Label.frameStyle());
    plain.setMargin(Label.margin());
    plain.setIndent(Label.indent());
    plain.setWordWrap(Label.wordWrap());
    plain.setContentsMargins(Label.contentsMargins());
    plain.setAutoFillBackground(FillsBackground);
    plain.setEnabled(Label.isEnabled());
    plain.setBuddy(Label.buddy());
    if (Label.pixmap().isNull())
        plain.setText(Label.text());
    else
        plain.setPixmap(Label.pixmap());
    plain.stackUnder(&Label); // under what covers Label too
    auto paint = [&] {
        QImage image(Label.size(), QImage::Format_RGB32);
        image.fill(0x123456);
        parent.render(&image, QPoint(), QRegion(Label.geometry()));
        return image;
    };
    const bool hidden = Label.isHidden();
    plain.hide();
    Label.show();
    const QImage ours = paint();
    Label.hide();
    plain.show();
    const QImage theirs = paint();
    Label.setHidden(hidden);
    return FirstDifference(ours, theirs);
}

TEST(StatusLabel, EachLabelOfTheWindowPaintsAsAPlainLabelInEveryState)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"at start, offline", [] {}},
        {"lamp test: every label shows", [&] { rig.SetLampTest(true); }},
        {"online", [&] {
             rig.SetLampTest(false);
             rig.SetOnline(true);
         }},
        {"held: the lamp turns yellow, the ring fills", [&] {
             rig.SetHold(true);
             rig.Receive(std::string(kRxRingSize / 2, 'x'));
         }},
        {"worker stuck in a read: the ages coloured", [&] { rig.Heartbeat(2000, true); }},
        {"a paste under way", [&] {
             rig.Heartbeat();
             rig.StartPaste(std::string(12, 'p'), 3);
         }},
        {"paste over, offline again", [&] {
             rig.EndPaste();
             rig.SetHold(false);
             rig.SetOnline(false);
         }},
    };
    QLabel* const labels[] = {f.StatusLine.Label1, f.StatusLine.Label2, f.StatusLine.Label3, f.StatusLine.Label4, f.StatusLine.Label5, f.StatusLine.Label6, f.StatusLine.Label7, f.StatusLine.Label8};
    int compared = 0;
    for (const auto& [name, enter] : states) {
        SCOPED_TRACE(name);
        enter();
        rig.Tick();
        for (QLabel* label : labels) {
            if (!label->isVisibleTo(&f))
                continue;
            ++compared;
            EXPECT_EQ(DifferenceFromPlainLabel(*label, label->autoFillBackground()), "")
                << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
        }
    }
    EXPECT_GT(compared, 20);
}

// The cursor block over the cells it moves to, in both of its colours: the
// block a QLabel filling its background paints.
TEST(StatusLabel, TheCursorBlockPaintsAsAPlainLabelFillingItsBackground)
{
    TFormRig rig;
    TForm1& f = *rig.Form;
    rig.Receive("\x1b[1;31mred text\x1b[0m under the cursor");
    for (const char* move : {"\x1b[1;1H", "\x1b[1;2H", "\x1b[1;3H", "\x1b[24;80H", "\x1b[12;40H"}) {
        for (const bool shift : {false, true}) {
            SCOPED_TRACE(std::string(move + 1) + (shift ? " shifted" : ""));
            rig.Keys->Shift = shift;
            rig.Receive(move);
            rig.Tick();
            EXPECT_EQ(DifferenceFromPlainLabel(*f.VTcursor, true), "");
        }
    }
    // Its "_" is drawn in the block's own colour; in a colour of its own it
    // shows.
    QPalette pal = f.VTcursor->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    f.VTcursor->setPalette(pal);
    EXPECT_EQ(DifferenceFromPlainLabel(*f.VTcursor, true), "");
}

// A status label in the forms QLabel lays out differently: placed, aligned
// and mirrored as QLabel would, or left to QLabel.
TEST(StatusLabel, EveryFormOfLabelPaintsAsAPlainLabel)
{
    QWidget parent;
    parent.resize(200, 60);
    parent.setAutoFillBackground(true);
    QPalette back = parent.palette();
    back.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    parent.setPalette(back);
    struct TCase {
        const char* Name;
        const char* Text;
        std::function<void(QLabel&)> Set;
    };
    const TCase cases[] = {
        {"centred", "00 row=01 col=01 key=00", [](QLabel& L) { L.setAlignment(Qt::AlignCenter); }},
        {"left, at the top", "age 12345", [](QLabel& L) { L.setAlignment(Qt::AlignLeft | Qt::AlignTop); }},
        {"right, with a margin", "NN%", [](QLabel& L) {
             L.setAlignment(Qt::AlignRight | Qt::AlignBottom);
             L.setMargin(4);
         }},
        {"contents margins", "online", [](QLabel& L) { L.setContentsMargins(3, 1, 7, 2); }},
        {"right to left text", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12", [](QLabel& L) { L.setAlignment(Qt::AlignLeft); }},
        {"filling its background", "logging", [](QLabel& L) {
             QPalette pal = L.palette();
             pal.setColor(QPalette::Window, Qt::yellow);
             L.setPalette(pal);
             L.setAutoFillBackground(true);
         }},
        {"text in the background's colour", "hidden", [](QLabel& L) {
             QPalette pal = L.palette();
             pal.setColor(QPalette::Window, Qt::blue);
             pal.setColor(QPalette::WindowText, Qt::blue);
             L.setPalette(pal);
             L.setAutoFillBackground(true);
         }},
        {"disabled", "dtr rts", [](QLabel& L) { L.setEnabled(false); }},
        {"a frame", "[000000]", [](QLabel& L) { L.setFrameStyle(QFrame::Box | QFrame::Plain); }},
        {"an indent", "indented", [](QLabel& L) {
             L.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
             L.setIndent(9);
         }},
        {"rich text", "<b>bold</b> text", [](QLabel& L) { L.setTextFormat(Qt::RichText); }},
        {"a shortcut", "&Port", [](QLabel& L) { L.setBuddy(L.parentWidget()); }},
        {"a picture instead of text", "replaced", [](QLabel& L) {
             QPixmap picture(30, 12);
             picture.fill(Qt::red);
             L.setPixmap(picture);
         }},
        {"no text", "", [](QLabel&) {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TStatusLabel label(QString::fromUtf8(c.Text), &parent);
        label.setGeometry(10, 10, 180, 40);
        c.Set(label);
        EXPECT_EQ(DifferenceFromPlainLabel(label, label.autoFillBackground()), "");
    }
}

} // namespace
