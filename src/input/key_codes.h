#pragma once
// The program's own key codes and the character a key event types, derived
// from Qt's key events by pure functions so that the key handlers never see
// a Qt type and can be driven by tables in tests.

#include <QtCore/qnamespace.h>
#include <QtCore/qstring.h>

#include <cstdint>

// Key codes as the key handlers compare them; 0 is "no code of ours".
namespace KeyCode {
constexpr uint16_t Tab = 9;
constexpr uint16_t Enter = 13;
constexpr uint16_t Escape = 27;
constexpr uint16_t Space = 32;
constexpr uint16_t PageUp = 33;
constexpr uint16_t PageDown = 34;
constexpr uint16_t End = 35;
constexpr uint16_t Home = 36;
constexpr uint16_t Left = 37;
constexpr uint16_t Up = 38;
constexpr uint16_t Right = 39;
constexpr uint16_t Down = 40;
constexpr uint16_t Insert = 45;
constexpr uint16_t Delete = 46;
constexpr uint16_t Digit0 = 48;  // to 57
constexpr uint16_t LetterA = 65; // to 90
constexpr uint16_t F1 = 112;     // to F12 = 123
constexpr uint16_t F10 = 121;
constexpr uint16_t F11 = 122;
constexpr uint16_t F12 = 123;
constexpr uint16_t ScrollLock = 145;
constexpr uint16_t Comma = 188;
constexpr uint16_t FullStop = 190;

constexpr bool IsDigit(uint16_t K) { return K >= 48 && K <= 57; }
constexpr bool IsLetter(uint16_t K) { return K >= 65 && K <= 90; }
} // namespace KeyCode

// The modifiers the handlers look at; Meta, Caps Lock and the rest are not.
struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;

    friend bool operator==(const TShiftState&, const TShiftState&) = default;
};

// Alt is the Alt modifier only: AltGr types characters and is no hot-key key.
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers);

// The key code of a Qt key; Backtab counts as Tab and both Enter keys as
// Enter. Keys the handlers never compare give 0.
uint16_t KeyCodeOf(int QtKey);

// The character a key press types, -1 for none.
int KeyCharOf(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text);
