#pragma once
// Watches what a terminal's window shows, from outside, on its X server:
// every change of the window's contents (the DAMAGE extension at its
// non-empty level: one report when the window goes from unchanged to
// changed, after which the watch takes the change at once, so the next
// drawing of the terminal is the next report), and the moment a marker cell
// takes a colour. Only the X server is looked at; nothing in the terminal is
// asked, so both sides of a benchmark are measured alike.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// The colours a marker cell is given: SGR 41 and 44, the palette's red and
// blue, told apart by their strongest channel whatever the terminal's shade.
enum class TMarkColour { NoMark, Red, Blue };

inline TMarkColour ClassifyPixel(unsigned long Pixel)
{
    const int r = static_cast<int>((Pixel >> 16) & 0xFF);
    const int g = static_cast<int>((Pixel >> 8) & 0xFF);
    const int b = static_cast<int>(Pixel & 0xFF);
    if (r >= 96 && g < 64 && b < 64)
        return TMarkColour::Red;
    if (b >= 96 && r < 64 && g < 64)
        return TMarkColour::Blue;
    return TMarkColour::NoMark;
}

class TDamageWatch {
public:
    TDamageWatch() = default;
    TDamageWatch(const TDamageWatch&) = delete;
    TDamageWatch& operator=(const TDamageWatch&) = delete;
    ~TDamageWatch() { Stop(); }

    // Connects to DisplayName and finds the cell that shows Colour in
    // Window (an X window id as xdotool gives it), waiting up to TimeoutMs
    // for the terminal to draw it; then starts watching.
    bool Start(const std::string& DisplayName, const std::string& WindowId, TMarkColour Colour, int64_t TimeoutMs)
    {
        Dpy = XOpenDisplay(DisplayName.c_str());
        if (!Dpy)
            return false;
        Win = static_cast<Window>(std::stoul(WindowId));
        int error = 0;
        if (!XDamageQueryExtension(Dpy, &EventBase, &error))
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (!FindMarker(Colour)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        DamageId = XDamageCreate(Dpy, Win, XDamageReportNonEmpty);
        XSync(Dpy, False);
        Thread = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        StopFlag = true;
        if (Thread.joinable())
            Thread.join();
        if (Dpy) {
            XCloseDisplay(Dpy);
            Dpy = nullptr;
        }
    }

    // From now on each change is followed by a look at the marker cell; the
    // first look that finds Colour there stamps MarkSeenUs().
    void ExpectMark(TMarkColour Colour)
    {
        SeenUs = -1;
        Expected = static_cast<int>(Colour);
    }
    // The microsecond (steady clock) of the change that showed the marker,
    // or -1.
    int64_t MarkSeenUs() const { return SeenUs.load(); }

    // The microseconds (steady clock) of every change reported so far.
    std::vector<int64_t> Changes()
    {
        std::lock_guard lock(Mutex);
        return Times;
    }

private:
    static int64_t NowUs()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The centre of the cells that show Colour, in the window's pixels.
    bool FindMarker(TMarkColour Colour)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(Dpy, Win, &a) || a.map_state != IsViewable)
            return false;
        XImage* image = XGetImage(Dpy, Win, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (!image)
            return false;
        int left = a.width, top = a.height, right = -1, bottom = -1;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (ClassifyPixel(XGetPixel(image, x, y)) == Colour) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        XDestroyImage(image);
        if (right < 0)
            return false;
        MarkX = (left + right) / 2;
        MarkY = (top + bottom) / 2;
        return true;
    }

    TMarkColour MarkNow()
    {
        XImage* image = XGetImage(Dpy, Win, MarkX, MarkY, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return TMarkColour::NoMark;
        const TMarkColour c = ClassifyPixel(XGetPixel(image, 0, 0));
        XDestroyImage(image);
        return c;
    }

    void Run()
    {
        pollfd p{ConnectionNumber(Dpy), POLLIN, 0};
        while (!StopFlag) {
            if (XPending(Dpy) == 0) {
                poll(&p, 1, 20);
                continue;
            }
            XEvent e;
            XNextEvent(Dpy, &e);
            if (e.type != EventBase + XDamageNotify)
                continue;
            const int64_t t = NowUs();
            // Taken at once: whatever the terminal draws after this is the
            // next change.
            XDamageSubtract(Dpy, DamageId, None, None);
            {
                std::lock_guard lock(Mutex);
                Times.push_back(t);
            }
            const int expected = Expected.load();
            if (expected != static_cast<int>(TMarkColour::NoMark) && static_cast<int>(MarkNow()) == expected) {
                SeenUs = t;
                Expected = static_cast<int>(TMarkColour::NoMark);
            }
            XFlush(Dpy);
        }
    }

    Display* Dpy = nullptr;
    Window Win = 0;
    Damage DamageId = 0;
    int EventBase = 0;
    int MarkX = 0, MarkY = 0;
    std::atomic<bool> StopFlag{false};
    std::atomic<int> Expected{static_cast<int>(TMarkColour::NoMark)};
    std::atomic<int64_t> SeenUs{-1};
    std::mutex Mutex;
    std::vector<int64_t> Times;
    std::thread Thread;
};

} // namespace bench
