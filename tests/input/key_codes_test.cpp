/*
 * Table tests of the Qt key translation: KeyCodeOf maps Qt keys to the numeric codes the handlers
 * use, ShiftStateOf keeps only Shift, Ctrl and Alt, and KeyCharOf picks the character a key press
 * types, or -1 for none.
 */
#include "input/key_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, FromQtKeys)
{
    struct TRow {
        int QtKey;
        uint16_t Code;
    };
    // Tab and Backtab share 9, Return and Enter share 13, letters and digits keep their ASCII
    // values, and keys without a code, such as F13, Backspace or AltGr, give 0.
    const TRow rows[] = {
        {Qt::Key_Tab, 9},        {Qt::Key_Backtab, 9},    {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},
        {Qt::Key_Escape, 27},    {Qt::Key_Space, 32},     {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},       {Qt::Key_Home, 36},      {Qt::Key_Left, 37},     {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},     {Qt::Key_Down, 40},      {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},
        {Qt::Key_0, 48},         {Qt::Key_9, 57},         {Qt::Key_A, 65},        {Qt::Key_Z, 90},
        {Qt::Key_F1, 112},       {Qt::Key_F10, 121},      {Qt::Key_F12, 123},     {Qt::Key_ScrollLock, 145},
        {Qt::Key_Comma, 188},    {Qt::Key_Period, 190},   {Qt::Key_F13, 0},       {Qt::Key_Backspace, 0},
        {Qt::Key_Alt, 0},        {Qt::Key_AltGr, 0},      {Qt::Key_Exclam, 0},    {Qt::Key_unknown, 0},
    };
    for (const TRow& r : rows)
        EXPECT_EQ(KeyCodeOf(r.QtKey), r.Code) << std::hex << r.QtKey;
}

TEST(KeyCodes, ShiftStateIgnoresAltGrAndMeta)
{
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier), (TShiftState{false, false, true}));
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier), (TShiftState{true, true, false}));
    // AltGr (GroupSwitchModifier), Meta and the keypad flag all map to no modifier.
    EXPECT_EQ(ShiftStateOf(Qt::GroupSwitchModifier | Qt::MetaModifier | Qt::KeypadModifier), TShiftState{});
}

TEST(KeyCodes, CharacterOfAKey)
{
    const auto none = Qt::NoModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto alt = Qt::AltModifier;
    struct TRow {
        const char* Name;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        QString Text;
        int Want;
    };
    const TRow rows[] = {
        {"a", Qt::Key_A, none, "a", 'a'},
        {"AltGr q gives @", Qt::Key_At, Qt::GroupSwitchModifier, "@", '@'},
        {"Alt+a", Qt::Key_A, alt, "a", -1},
        {"Ctrl+Alt+a", Qt::Key_A, ctrl | alt, "\x01", -1},
        {"Ctrl+a whatever the text", Qt::Key_A, ctrl, "a", 1},
        {"Ctrl+Shift+Z", Qt::Key_Z, ctrl | Qt::ShiftModifier, "", 26},
        {"Ctrl+@", Qt::Key_At, ctrl, "", 0},
        {"Ctrl+[", Qt::Key_BracketLeft, ctrl, "", 27},
        {"Ctrl+\\", Qt::Key_Backslash, ctrl, "", 28},
        {"Ctrl+]", Qt::Key_BracketRight, ctrl, "", 29},
        {"Ctrl+^", Qt::Key_AsciiCircum, ctrl, "", 30},
        {"Ctrl+_", Qt::Key_Underscore, ctrl, "", 31},
        {"Ctrl+8 types nothing", Qt::Key_8, ctrl, "\x7f", -1},
        {"Ctrl+2 types nothing", Qt::Key_2, ctrl, QString(QChar(0)), -1},
        {"Ctrl+comma keeps its text", Qt::Key_Comma, ctrl, ",", ','},
        {"Return", Qt::Key_Return, none, "\r", 13},
        {"Return without text", Qt::Key_Return, ctrl, "", 13},
        {"Backspace without text", Qt::Key_Backspace, none, "", 8},
        {"Escape without text", Qt::Key_Escape, none, "", 27},
        {"e acute", Qt::Key_Eacute, none, QString(QChar(0xE9)), -1},
        {"two characters", Qt::Key_A, none, "ab", -1},
        {"Up", Qt::Key_Up, none, "", -1},
        {"DEL text", Qt::Key_Delete, none, "\x7f", 127},
    };
    // Return, Backspace and Escape yield 13, 8 and 27 with no text; non-ASCII or two-character
    // text, and the DEL and NUL texts of Ctrl+8 and Ctrl+2, yield -1, while DEL from the Delete
    // key gives 127.
    for (const TRow& r : rows)
        EXPECT_EQ(KeyCharOf(r.QtKey, r.Mods, r.Text), r.Want) << r.Name;
}

} // namespace
