#include "terminal/terminal.h"

#include "serial/serial_link.h"

void TTerminal::ResetTerminal(int32_t Keep)
{
    if (Keep == 0) {
        if (Logging)
            StopLogging();

        // With the worker idle, nothing received before the reset is shown
        // and nothing queued before it is sent. The transmit ring is emptied
        // by its consumer even when the worker answered the handshake: moving
        // Head back from this side could race a write still under way and
        // would lose bytes queued after the reset.
        Link.SerialPause.store(true);
        Link.PassHandshake();
        Link.DiscardRx();
        Link.RequestTxDiscard();
        Link.SerialPause.store(false);
        Paste.Cancel();

        Attr.DimAttr = false;
        Attr.ReverseAttr = false;
        Attr.TextStyle = 0;
        Attr.FgIndex = DefaultFg;
        Attr.BgIndex = DefaultBg;
        Gfx.GfxInk(255, 0, 0, 1);
        MouseMode = 0;
        Cursor.CursorOn = true;
        Cursor.InsertMode = false;
        Cursor.ScrollTop = 1;
        Cursor.ScrollBottom = kScreenRows;
    }
    ClearTextRect(1, 1, kScreenCols, kScreenRows);
    Gfx.GfxClear(0, 0, TextAreaWidth(), TextAreaHeight());
    Gfx.Visible = false;
    GotoCell(1, 1);
}
