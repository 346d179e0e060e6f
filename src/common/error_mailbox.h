#pragma once
// The error mailbox: one pending error, posted from any thread and taken by
// the error reporter on the GUI thread. There is no queue: a later code
// replaces a pending one.

#include "common/error_codes.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

struct TErrorReport {
    int32_t ErrCode = kErrNone; // a TErrorCode, or any number posted
    std::string ErrText; // a device path, where the code has one
    std::array<int32_t, 4> ErrData{};
};

// The one who takes the errors, as the mailbox sees it.
class TErrorReporter {
public:
    virtual ~TErrorReporter() = default;
    // Called after each post, on the poster's thread and under ErrLock, so
    // that the reporter waits for posts instead of looking for them; it must
    // not post or take.
    virtual void ErrorPosted() = 0;
};

class TErrorMailbox {
public:
    // One step under ErrLock: text and numbers, then the code.
    void Post(int32_t Code, std::string_view Text = {}, std::array<int32_t, 4> Data = {});
    // One step under ErrLock: copies the pending error and empties the mailbox.
    TErrorReport Take();
    // The pending code without taking it (0 = none).
    int32_t PendingCode();
    // Tells Reporter of every post from now on (nullptr: nobody is told);
    // once this returns, the one told before is not called any more.
    void SetReporter(TErrorReporter* Reporter);

private:
    std::mutex ErrLock;
    TErrorReport Pending;
    TErrorReporter* Reporter = nullptr;
};
