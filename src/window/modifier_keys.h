#pragma once
// Shift and Caps Lock for the cursor colour, behind a small interface so
// tests can set them.

#include <functional>
#include <memory>

class TModifierKeys {
public:
    TModifierKeys();
    virtual ~TModifierKeys();
    virtual bool ShiftHeld() const;
    virtual bool CapsLockOn() const;
    // Called when Shift or Caps Lock changed with no key event to this
    // program: on X11, when the keyboard's state is changed in another
    // window.
    void SetOnChange(std::function<void()> OnChange);

protected:
    void NotifyChange() const;

private:
    // Where the answers come from, and how often they are asked for.
    class TCache;
    std::unique_ptr<TCache> Cache;
};
