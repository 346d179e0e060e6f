#pragma once
// The main window's life from its first showing to its end: the fade-in
// and the fade-out (window opacity), activation and the first activation,
// the maximize request that Wayland's title bar can make of a fixed-size
// window, and the ways the program ends (the close button or the exit
// command, a quit signal, the loss of the display), each of which writes
// the settings, stops the log and closes the port exactly once.

#include <cstdint>

class QWidget;
class TSerialLink;
class TSettingsBinding;
class TStatusLineView;
class TTerminal;

class TWindowLifecycle {
public:
    TWindowLifecycle(QWidget& Window, TTerminal& Term, TSerialLink& Link, TSettingsBinding& Settings,
                     const TStatusLineView& Titles);

    TWindowLifecycle(const TWindowLifecycle&) = delete;
    TWindowLifecycle& operator=(const TWindowLifecycle&) = delete;

    // --- activation
    // The application became active: true the first time only.
    bool Activate();
    void Deactivate() { AppActive = false; }
    // The first activation has not come yet.
    bool FirstActivationDue() const { return FirstActivation; }
    bool Active() const { return AppActive; }

    // --- fading
    // The window is first shown fully transparent.
    void PrepareFadeIn();
    // One executed tick of the main loop, IntervalMs long: six ticks of
    // delay, then 17 more of the 255 steps of opacity per tick.
    void FadeInStep(int32_t IntervalMs);
    bool FadingIn() const { return FadeInActive; }
    // The window's opacity as it is set, from 0 (transparent) to 255.
    int32_t Opacity() const { return AlphaBlend ? AlphaBlendValue : 255; }

    // --- Wayland's maximize button (from the window's show and resize)
    void WatchMaximize();
    void Resized();

    // --- the end
    // Logging, port state and diagnostics off, the settings written, the
    // log closed, the port closed, then the fade-out and a last 100 ms.
    // Runs once, whichever way the program ends.
    void FormDestroy();
    // A quit signal: the window closes as by its close button, and every
    // event loop then ends, those of dialogs still open included (from the
    // window's close event, EndsEveryLoop). Messages of the shut-down go to
    // standard error: nobody may be there to close them.
    void EndOnSignal();
    bool EndsEveryLoop() const { return EndingOnSignal; }
    // The display connection is gone and the process is ending on the spot:
    // the settings are written, the log flushed and the port closed, with
    // no window-system call.
    void EndWithoutDisplay();
    // The shut-down has begun: nothing new may start.
    bool ShutDownBegun() const { return Destroyed; }

private:
    void ApplyOpacity();
    // Without ShowMessages a save failure goes to standard error.
    void SaveAndRelease(bool ShowMessages);

    enum class TMaximizePhase { None, Growing, Shrinking };

    QWidget& Window;
    TTerminal& Term;
    TSerialLink& Link;
    TSettingsBinding& Settings;
    const TStatusLineView& Titles;
    TMaximizePhase Maximize = TMaximizePhase::None;
    bool EndingOnSignal = false;
    bool Destroyed = false;
    bool FirstActivation = true;
    bool AppActive = false;
    bool FadeInActive = true;
    int32_t FadeInDelay = -90; // ms of delay left, counted up to 0
    // The opacity as the window's own state (0..255 and the switch).
    int32_t AlphaBlendValue = 255;
    bool AlphaBlend = false;
};
