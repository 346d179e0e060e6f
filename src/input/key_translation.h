#pragma once
// Keys into bytes for the device: typed characters as themselves, cursor,
// editing and function keys as VT sequences, a few modified keys as control
// bytes, the hot keys on release. Offline the bytes are echoed on the screen
// instead; during a paste or an announced transfer nothing is sent.
//
// The three handlers follow the key-down, character and key-up events of
// the main window, which sees every key before its controls. Cursor and
// editing keys act when pressed; function keys, Scroll Lock and the hot keys
// when released.

#include "common/tick.h"
#include "input/hot_keys.h"
#include "input/input_host.h"
#include "input/key_state.h"
#include "input/key_codes.h"

#include <QtCore/qnamespace.h>
#include <QtCore/qstring.h>

#include <cstdint>
#include <string>

class TKeyTranslation {
public:
    TKeyTranslation(TInputHost& Host, THotKeyActions& Actions, TKeyState& State,
                    const TClock& Clock = TClock::Real());

    // Key is our key code (KeyCodeOf). True when the key is consumed: no
    // control sees it and no character event follows.
    bool FormKeyDown(uint16_t Key, TShiftState Shift);
    // Key is the typed character (KeyCharOf).
    void FormKeyPress(uint8_t Key);
    // Auto-repeated releases are ignored, so a held F5 or Ctrl+1 acts once
    // while a held cursor key (acting on press) repeats.
    void FormKeyUp(uint16_t Key, TShiftState Shift, bool IsAutoRepeat = false);

    // A Qt key press: FormKeyDown, then FormKeyPress with the character
    // unless the key was consumed. True when the terminal took the key
    // (consumed or typed), false when it should go on to the focused control.
    bool QtKeyPress(int QtKey, Qt::KeyboardModifiers Modifiers, const QString& Text);
    // A Qt key release: FormKeyUp.
    void QtKeyRelease(int QtKey, Qt::KeyboardModifiers Modifiers, bool IsAutoRepeat);

    // Alt+M opens the menu when pressed instead of when released: a
    // compositor that lets a pop-up grab input only right after a press
    // (Wayland) refuses it at the release.
    bool MenuOnPress = false;

private:
    // The send rule: nothing during a paste; offline the echo; online, when
    // no transfer is announced, the key string in pieces of at most 255.
    void SendKeyString(const std::string& KeyString, bool KeyDown);

    TInputHost& Host;
    THotKeys HotKeys;
    THotKeyActions& Actions;
    TKeyState& State;
    const TClock& Clock;
    // Enter or Escape went down while the select-and-copy view was up: its
    // release closes the view.
    bool SelectViewEnterDown = false;
    bool SelectViewEscapeDown = false;
};
