/*
 * Keeps one pending report under ErrLock: Post overwrites it and tells the reporter, and Take
 * moves it out.
 */
#include "common/error_mailbox.h"

void TErrorMailbox::Post(int32_t Code, std::string_view Text, std::array<int32_t, 4> Data)
{
    std::lock_guard lock(ErrLock);
    Pending.ErrText.assign(Text);
    Pending.ErrData = Data;
    Pending.ErrCode = Code;
    if (Reporter)
        Reporter->ErrorPosted();
}

void TErrorMailbox::SetReporter(TErrorReporter* Reporter)
{
    std::lock_guard lock(ErrLock);
    this->Reporter = Reporter;
}

TErrorReport TErrorMailbox::Take()
{
    std::lock_guard lock(ErrLock);
    TErrorReport taken = std::move(Pending);
    // The report is reset explicitly, because a moved-from string is not guaranteed to be empty.
    Pending = TErrorReport{};
    return taken;
}

int32_t TErrorMailbox::PendingCode()
{
    std::lock_guard lock(ErrLock);
    return Pending.ErrCode;
}
