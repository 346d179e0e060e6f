#pragma once
// When Qt's platform cannot start (no X server or Wayland compositor to
// reach: started over ssh, from a service, with DISPLAY unset or stale),
// building the application object ends the process with abort() and a core
// dump, after lines that suggest reinstalling the program. While a
// TPlatformStartGuard lives, which is while the application object is
// built, Qt's messages are held back; if the platform fails, the program
// prints NoDisplayLine instead and ends with status 1. Once the guard goes,
// the held messages go on to the message handler it replaced.
//
// This watches Qt's own attempt rather than the variables, so it follows
// whatever platform Qt chooses, and a display that is named but cannot be
// reached is caught as surely as a missing one.

#include <string>

class TPlatformStartGuard {
public:
    TPlatformStartGuard();
    ~TPlatformStartGuard();

    TPlatformStartGuard(const TPlatformStartGuard&) = delete;
    TPlatformStartGuard& operator=(const TPlatformStartGuard&) = delete;
};

// The one line printed when the platform cannot start. QtPlatform is the
// value of QT_QPA_PLATFORM (null when unset); a platform the user chose is
// named, as it may be the cause.
std::string NoDisplayLine(const char* QtPlatform);
