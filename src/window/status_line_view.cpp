/*
 * Holds Bevel1 and the eight status labels on the window and drives them from one TStatusReading
 * per frame. The constructor creates the widgets in their start captions and colours and sets the
 * first titles. Place positions them. Show compares each label's source numbers with those kept in
 * ShownStatusKeys, and only on a difference formats a new text. SetCaption and SetLabelColour then
 * skip any value the label already has. ShownConn starts at -1, so the first Show always sets the
 * titles.
 */
#include "window/status_line_view.h"

#include "window/icon_name.h"
#include "window/layout.h"
#include "window/status_label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace {

QRect ToQRect(const TBox& B) { return QRect(B.Left, B.Top, B.Width, B.Height); }

// A label's background: none draws it transparent over the window.
void SetLabelColour(QLabel* Label, TLabelColour Colour)
{
    // With no fill, TStatusLabel paints its parent's background colour instead.
    if (!Colour) {
        Label->setAutoFillBackground(false);
        return;
    }
    QPalette pal = Label->palette();
    const QColor c = QColor::fromRgb(ColorToRgb(*Colour));
    // An unchanged colour returns early, so setPalette causes no repaint.
    if (Label->autoFillBackground() && pal.color(QPalette::Window) == c)
        return;
    pal.setColor(QPalette::Window, c);
    Label->setPalette(pal);
    Label->setAutoFillBackground(true);
}

// Assigns only a changed caption; true when it changed.
bool SetCaption(QLabel* Label, const std::string& Text)
{
    // Each byte becomes one character. Comparing with the current text avoids the repaint that
    // setText would request.
    const QString text = QString::fromLatin1(Text.data(), static_cast<int>(Text.size()));
    if (Label->text() == text)
        return false;
    Label->setText(text);
    return true;
}

} // namespace

TStatusLineView::TStatusLineView(QWidget& Window) : Window(Window), Title(kProgramTitle)
{
    // The program's name for both titles until the first frame names the
    // port's state.
    Window.setWindowTitle(QString::fromStdString(Title));
    SetIconName(Window, QString::fromStdString(Title));

    // FontHeight reports this font's height to the layout.
    QFont font("Monospace");
    font.setPixelSize(11);
    font.setStyleHint(QFont::TypeWriter);
    StatusFontHeight = QFontMetrics(font).height();

    // Created before the labels, so the later siblings stack above it.
    Bevel1 = new QWidget(&Window);
    Bevel1->setObjectName("Bevel1");

    // Placed by Place.
    struct TLabelDesign {
        QLabel** Label;
        const char* Name;
        const char* Caption;
        TLabelColour Colour;
        const char* Hint;
    };
    // Every key starts empty, so the first Show replaces each changing caption. The captions of
    // Label5 and Label6 are never replaced; the view changes only their colour and visibility.
    const TLabelDesign labels[] = {
        {&Label1, "Label1", "00 row=01 col=01 key=00", std::nullopt, nullptr},
        {&Label2, "Label2", "00000", std::nullopt, " time since last Rx "},
        {&Label3, "Label3", "00000", std::nullopt, " time since last Tx "},
        {&Label4, "Label4", "NN%", kStatusGray, " Rx buffer usage "},
        {&Label5, "Label5", "online", kStatusLime, nullptr},
        {&Label6, "Label6", "logging", kStatusYellow, nullptr},
        {&Label7, "Label7", "[000000]", kStatusAqua, " size of paste buffer "},
        {&Label8, "Label8", "dtr rts cts dsr", std::nullopt, nullptr},
    };
    for (const auto& l : labels) {
        // Window owns the labels and deletes them; the view keeps raw pointers only.
        auto* label = new TStatusLabel(QString::fromLatin1(l.Caption), &Window);
        label->setObjectName(l.Name);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        // Black on the lamps' colours whatever the desktop's theme.
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(pal);
        if (l.Hint)
            label->setToolTip(QString::fromLatin1(l.Hint));
        // Called after the black text is set, so the palette copy it edits keeps that text colour.
        SetLabelColour(label, l.Colour);
        *l.Label = label;
    }
}

void TStatusLineView::Place(const TWindowLayout& Layout)
{
    Bevel1->setGeometry(ToQRect(Layout.Bevel1));
    // The order must match the indices of Layout.StatusLabels.
    QLabel* const labels[kStatusLabelCount] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8};
    for (int32_t i = 0; i < kStatusLabelCount; ++i) {
        // A fixed size: a new text then asks the window for no layout pass
        // (nothing lays the labels out but this function).
        const QRect box = ToQRect(Layout.StatusLabels[i]);
        labels[i]->setFixedSize(box.size());
        labels[i]->move(box.topLeft());
    }
}

void TStatusLineView::ShowTitles(int32_t ConnState, std::string_view ConnPort, int32_t ConnBaud)
{
    // An in-between state leaves the titles as they are, but ShownConn still records it, so Show
    // does not retry it every frame.
    if (const std::optional<TTitles> titles = TitlesFor(ConnState, ConnPort, ConnBaud)) {
        Window.setWindowTitle(QString::fromStdString(titles->Caption));
        Title = titles->AppTitle;
        SetIconName(Window, QString::fromStdString(Title));
    }
    ShownConn = ConnState;
}

bool TStatusLineView::StatusKeyChanged(int32_t Index, const TStatusKey& Key)
{
    // Index must be 0..7 and is not checked.
    std::optional<TStatusKey>& shown = ShownStatusKeys[static_cast<size_t>(Index)];
    // An empty optional never equals a key, so the first call for each label reports a change.
    if (shown == Key)
        return false;
    shown = Key;
    return true;
}

void TStatusLineView::Show(const TStatusReading& Now)
{
    if (Now.ConnState != ShownConn)
        ShowTitles(Now.ConnState, Now.ConnPort, Now.ConnBaud);
    // Each text is made only when the numbers it is made from changed;
    // with the same numbers it would be the text the label already shows.
    if (StatusKeyChanged(0, {Now.LastChar, Now.CurRow, Now.CurCol, Now.LastKey}))
        SetCaption(Label1, CursorStatusText(Now.LastChar, Now.CurRow, Now.CurCol, Now.LastKey));
    const bool busy = Now.SerialBusy;
    // The key holds the busy flag, the worker's read flag and the age's step. The colour is
    // assigned every frame outside the key, which SetLabelColour reduces to a no-op when it is
    // unchanged.
    if (StatusKeyChanged(1, {busy, Now.SerialInRead, AgeTextStep(busy ? Now.HeartbeatAgeMs : Now.RxAgeMs), 0}))
        SetCaption(Label2, AgeStatus(busy, Now.HeartbeatAgeMs, Now.SerialInRead, Now.RxAgeMs).Text);
    SetLabelColour(Label2, AgeColour(busy, Now.SerialInRead));
    if (StatusKeyChanged(2, {busy, Now.SerialInWrite, AgeTextStep(busy ? Now.HeartbeatAgeMs : Now.TxAgeMs), 0}))
        SetCaption(Label3, AgeStatus(busy, Now.HeartbeatAgeMs, Now.SerialInWrite, Now.TxAgeMs).Text);
    SetLabelColour(Label3, AgeColour(busy, Now.SerialInWrite));
    // The && only recomputes the colour when the caption really changed.
    if (StatusKeyChanged(3, {Now.RxPercent, 0, 0, 0}) && SetCaption(Label4, RxPercentText(Now.RxPercent)))
        SetLabelColour(Label4, RxPercentColour(Now.RxPercent));
    // The colour follows EscAgeMs only at the moment the counter's caption changes; a steady
    // counter keeps its colour.
    if (StatusKeyChanged(6, {Now.PastePos, Now.PasteLen, 0, 0}) &&
        SetCaption(Label7, PasteCounterText(Now.PastePos, Now.PasteLen)))
        SetLabelColour(Label7, PasteCounterColour(Now.EscAgeMs));
    // has_value is part of the key, so a failed read differs from a read of all-clear bits.
    if (StatusKeyChanged(7, {Now.ConnState, Now.ModemBits.has_value(), Now.ModemBits.value_or(0), 0}))
        SetCaption(Label8, ModemLinesText(Now.ConnState, Now.ModemBits));

    // A nonzero PastePos is what marks a running paste.
    const TStatusVisibility shown =
        StatusVisibility(Now.ConnState, Now.SerialBusy, Now.LampTest, Now.Logging, Now.PastePos != 0);
    Label2->setVisible(shown.Ages);
    Label3->setVisible(shown.Ages);
    Label4->setVisible(shown.Lines);
    Label5->setVisible(shown.Lines);
    Label8->setVisible(shown.Lines);
    Label6->setVisible(shown.Logging);
    Label7->setVisible(shown.Paste);
}

void TStatusLineView::ShowLampColour(TColor Colour)
{
    SetLabelColour(Label5, Colour);
}

bool TStatusLineView::AgesShown() const
{
    // isVisibleTo is relative to Window, so it stays true while the window itself is hidden.
    return Label2->isVisibleTo(&Window) || Label3->isVisibleTo(&Window);
}
