#include "terminal/terminal.h"

void TTerminal::ResetTerminal(int32_t Keep)
{
    if (Keep == 0) {
        if (Logging)
            StopLogging();

        // Nothing received before the reset is shown and nothing queued
        // before it is sent; a paste ends.
        Host.DiscardForReset();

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
