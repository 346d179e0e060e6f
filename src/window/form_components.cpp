// The main window's widgets as its design has them: the frame, the terminal
// area with its logo, the select-and-copy view, the cursor block and the
// bell-volume pop-up, and their layout for the character cell. The status
// line makes its own (status_line_view.cpp).

#include "window/main_window.h"

#include "window/bell_popup.h"
#include "window/cursor_block.h"
#include "window/layout.h"
#include "window/terminal_area.h"

#include <QFrame>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

// The frame around the terminal area: a rectangle with a 3-pixel pen.
class TShape : public QFrame {
public:
    using QFrame::QFrame;
    QColor Pen = Qt::black;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QPen pen(Pen, 3);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A 3-pixel pen centred on the inner rectangle's edge.
        p.drawRect(QRectF(1.5, 1.5, width() - 3.0, height() - 3.0));
    }
};

QColor ToQColor(TColor C) { return QColor::fromRgb(ColorToRgb(C)); }

QRect ToQRect(const TBox& B) { return QRect(B.Left, B.Top, B.Width, B.Height); }

} // namespace

void TForm1::CreateComponents()
{
    auto* shape = new TShape(this);
    shape->setObjectName("Shape1");
    Shape1 = shape;

    Panel1 = new TTerminalArea(Term, this);
    Panel1->setObjectName("Panel1");
    Panel1->Image3 = MakeLogo();

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view covers the text area exactly, 24 rows of the screen font:
    // no margin around the text and no scroll bars to take room from it.
    Memo1->document()->setDocumentMargin(0);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setToolTip(" Select the text you want to copy using the mouse, \n"
                      " then press control-C to copy it to the clipboard. \n"
                      " When finished, press ENTER to exit this view. ");
    Memo1->setGeometry(0, 0, 94, 90);
    Memo1->setEnabled(false);
    Memo1->hide();

    VTcursor = new TCursorBlock("_", Panel1);
    VTcursor->setObjectName("VTcursor");
    // The cursor block sits over a cell; its mouse events are the terminal
    // area's, told apart by their sender.
    VTcursor->installEventFilter(Panel1);
    // The designed screen font: "Monospace" 16 pixels, whatever the
    // desktop's font resolution. The block carries it for the whole window.
    QFont screenFont("Monospace");
    screenFont.setPixelSize(16);
    screenFont.setStyleHint(QFont::TypeWriter);
    VTcursor->setFont(screenFont);
    // A solid red block; its caption is never seen.
    {
        QPalette pal = VTcursor->palette();
        pal.setColor(QPalette::Window, ToQColor(0x0000FF));
        pal.setColor(QPalette::WindowText, ToQColor(0x0000FF));
        VTcursor->setPalette(pal);
    }

    Panel2 = new TBellPopUp(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
}

void TForm1::LayoutForCell()
{
    const TWindowLayout layout = ComputeWindowLayout(Term.CellW, Term.CellH, StatusLine.FontHeight());
    VTcursor->resize(Term.CellW, Term.CellH);
    StatusLine.Place(layout);
    Shape1->setGeometry(ToQRect(layout.Shape1));
    Panel1->setGeometry(layout.Panel1.X, layout.Panel1.Y, layout.LayerWidth, layout.LayerHeight);
    Panel1->Image3Left = 0;
    SetShapePenColor(Term.Palette[0]);
    setFixedSize(layout.Width, layout.Height);
    Shape1->lower();
    Panel1->raise();
}

void TForm1::SetShapePenColor(TColor Color)
{
    static_cast<TShape*>(Shape1)->Pen = ToQColor(Color);
    Shape1->update();
}
