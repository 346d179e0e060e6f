#include "window/bell_popup.h"

#include "window/shown_text.h"

#include <QLabel>

#include <algorithm>

TBellPopUp::TBellPopUp(QWidget* Area) : QWidget(Area)
{
    setObjectName("Panel2");
    setAutoFillBackground(true);
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        setPalette(pal);
    }
    Label9 = new QLabel(QStringLiteral("BELL volume:\n--------------------"), this);
    Label9->setObjectName("Label9");
    QFont font("Monospace");
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    font.setPointSize(16);
    Label9->setFont(font);
    Label9->setTextFormat(Qt::PlainText);
    {
        // Black on the silver pop-up whatever the desktop's theme.
        QPalette pal = Label9->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        Label9->setPalette(pal);
    }
    // The label's own margin: contents margins set before the label is
    // first polished are reset by the polish, and the text would sit flush
    // with the pop-up's edges.
    Label9->setMargin(20);
    Label9->adjustSize();
    resize(Label9->size());
    move(0, 0);
}

void TBellPopUp::ShowFor(const std::string& Caption, int32_t Ms)
{
    const QWidget* area = parentWidget();
    Label9->setText(ShownText(Caption));
    Label9->adjustSize();
    resize(Label9->size());
    move((area->width() - width()) / 2, (area->height() - height()) / 2);
    show();
    raise();
    Tag = Ms;
}

void TBellPopUp::CountDown(int32_t IntervalMs)
{
    if (Tag == 0)
        return;
    Tag = std::max(Tag - IntervalMs, 0);
    if (Tag == 0) {
        hide();
        move(0, 0);
    }
}
