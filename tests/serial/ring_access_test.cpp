// The GUI side of the rings: queueing for the device, the timed readers and
// the two discards, on a clock that moves only when the code sleeps.

#include "serial/serial_link.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Bytes that stand unsent in TxRing, as if the worker had not written them.
void SetUnsent(TTxRing& Ring, int32_t Tail, int32_t Count)
{
    Ring.Tail.store(Tail);
    Ring.Head.store((Tail + Count) % TTxRing::Size);
}

void PutReceived(TRxRing& Ring, std::initializer_list<uint8_t> Bytes)
{
    int32_t head = Ring.Head.load();
    for (uint8_t b : Bytes) {
        Ring.Data[head] = b;
        head = TRxRing::Next(head);
    }
    Ring.Head.store(head);
}

// Stands for the event loop: each call waits as long as it may unless an
// event (Arrive) comes after Arrival ms, and takes at least Lag ms.
class TEventLoop final : public TEventPump {
public:
    explicit TEventLoop(TFakeClock& Clock, std::function<void()> Arrive = {}, int64_t Arrival = -1)
        : Clock(Clock), Arrive(std::move(Arrive)), Arrival(Arrival)
    {
    }
    void ProcessEvents(int64_t WaitMs) override
    {
        Waits.push_back(WaitMs);
        Clock.T += static_cast<TTick>(Lag);
        if (Arrive && Arrival >= 0 && Arrival <= WaitMs) {
            Clock.T += static_cast<TTick>(Arrival);
            Arrive();
            Arrive = {};
            return;
        }
        Clock.T += static_cast<TTick>(WaitMs);
    }

    TFakeClock& Clock;
    std::function<void()> Arrive;
    int64_t Arrival;
    int64_t Lag = 0;
    std::vector<int64_t> Waits; // one per call
};

struct TAdmitCase {
    int32_t Unsent;
    int Length;
    bool Admitted;
};

class TxQueueStrAdmission : public ::testing::TestWithParam<TAdmitCase> {};

TEST_P(TxQueueStrAdmission, AdmitsWhileTheBacklogIsBelowLengthPlus16)
{
    const TAdmitCase c = GetParam();
    TErrorMailbox errors;
    TFakeClock clock;
    TSerialLink link(errors, nullptr, clock);
    SetUnsent(link.TxRing, 0, c.Unsent);

    const TTick start = clock.T;
    const bool queued = link.TxQueueStr(TShortBytes(std::string(c.Length, 'x')));

    EXPECT_EQ(queued, c.Admitted);
    const int32_t expected = c.Unsent + (c.Admitted ? c.Length : 0);
    EXPECT_EQ(link.TxRing.Waiting(), expected) << "all of the string or none of it";
    // Admitted at the first look, or refused after eleven 20 ms waits.
    EXPECT_EQ(clock.T - start, c.Admitted ? 0u : 220u);
}

INSTANTIATE_TEST_SUITE_P(Backlog, TxQueueStrAdmission,
                         ::testing::Values(TAdmitCase{270, 255, true}, TAdmitCase{270, 254, false},
                                           TAdmitCase{20, 5, true}, TAdmitCase{20, 1, false},
                                           TAdmitCase{16, 1, true}, TAdmitCase{15, 0, true},
                                           TAdmitCase{16, 0, false}, TAdmitCase{0, 255, true}));

TEST(TxQueueStr, AdmitsOnceTheWorkerDrainsTheBacklog)
{
    TErrorMailbox errors;
    // A clock whose sleeps stand for the worker's passes: the third one
    // brings the backlog below the limit.
    struct TDrainingClock : TFakeClock {
        TTxRing* Ring = nullptr;
        mutable int Sleeps = 0;
        void SleepMs(int64_t Ms) const override
        {
            TFakeClock::SleepMs(Ms);
            if (++Sleeps == 3)
                Ring->Tail.store(90);
        }
    } draining;
    TSerialLink drained(errors, nullptr, draining);
    SetUnsent(drained.TxRing, 0, 100);
    draining.Ring = &drained.TxRing;

    EXPECT_TRUE(drained.TxQueueStr("ab"));
    EXPECT_EQ(draining.Sleeps, 3);
    EXPECT_EQ(drained.TxRing.Waiting(), 12);
}

TEST(TxQueueStr, ContinuesAtIndexZeroAfterTheEndOfTheRing)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TSerialLink link(errors, nullptr, clock);
    SetUnsent(link.TxRing, 16380, 0);

    ASSERT_TRUE(link.TxQueueStr("abcdefg"));

    EXPECT_EQ(link.TxRing.Head.load(), 3);
    std::string stored;
    for (int32_t i = 16380; i != 3; i = TTxRing::Next(i))
        stored += static_cast<char>(link.TxRing.Data[i]);
    EXPECT_EQ(stored, "abcdefg");
}

TEST(GetRxByte, ZeroTimeoutTakesOnlyWhatIsThere)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TEventLoop loop(clock);
    TSerialLink link(errors, &loop, clock);

    uint8_t b = 99;
    EXPECT_FALSE(link.GetRxByte(b, 0));
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(loop.Waits.empty()) << "no events are processed";
    EXPECT_EQ(clock.T, 1000000u);

    PutReceived(link.RxRing, {42});
    EXPECT_TRUE(link.GetRxByte(b, 0));
    EXPECT_EQ(b, 42);
    EXPECT_TRUE(link.RxRing.IsEmpty());
}

TEST(GetRxByte, GivesUpJustAfterItsTimeoutInOneWait)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TEventLoop loop(clock);
    TSerialLink link(errors, &loop, clock);

    uint8_t b = 99;
    EXPECT_FALSE(link.GetRxByte(b, 50));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(clock.T - 1000000u, 51u);
    EXPECT_EQ(loop.Waits, std::vector<int64_t>{51}) << "one wait for the whole time, not slices";
    EXPECT_TRUE(link.RxWakeWanted.load()) << "the worker is asked to signal arriving bytes";
}

TEST(GetRxByte, TakesAByteAsSoonAsItArrives)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TSerialLink* self = nullptr;
    TEventLoop loop(clock, [&] { PutReceived(self->RxRing, {7, 8}); }, 4);
    TSerialLink link(errors, &loop, clock);
    self = &link;

    uint8_t b = 0;
    EXPECT_TRUE(link.GetRxByte(b, 3000));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(link.RxRing.Waiting(), 1);
    EXPECT_EQ(clock.T - 1000000u, 4u) << "the wait ends when the byte comes";
    EXPECT_EQ(loop.Waits, std::vector<int64_t>{3001});
}

// Without an event loop the link waits on the worker's signal itself.
TEST(GetRxByte, WithoutAPumpWaitsOnTheWakeUpDescriptor)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TSerialLink link(errors, nullptr, clock);

    uint8_t b = 99;
    EXPECT_FALSE(link.GetRxByte(b, 50));
    EXPECT_EQ(clock.Waits, std::vector<int64_t>{51});
    EXPECT_EQ(clock.T - 1000000u, 51u);
}

TEST(WaitForByte, DiscardsOtherBytesAndLeavesWhatFollows)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TEventLoop loop(clock);
    TSerialLink link(errors, &loop, clock);
    PutReceived(link.RxRing, {21, 21, 6, 65});

    EXPECT_TRUE(link.WaitForByte(6, 3000));
    // Bytes wait, so no pass blocks.
    EXPECT_EQ(loop.Waits, (std::vector<int64_t>{0, 0, 0})) << "one byte per pass through the events";
    uint8_t b = 0;
    ASSERT_TRUE(link.GetRxByte(b, 0));
    EXPECT_EQ(b, 65);
    EXPECT_TRUE(link.RxRing.IsEmpty());
}

TEST(WaitForByte, TakesNothingOnceTheTimeoutHasPassed)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TEventLoop loop(clock);
    loop.Lag = 10;
    TSerialLink link(errors, &loop, clock);
    PutReceived(link.RxRing, {21, 6});

    EXPECT_FALSE(link.WaitForByte(6, 5));
    EXPECT_EQ(link.RxRing.Waiting(), 2);
}

TEST(WaitForByte, TimesOutOnAQuietLine)
{
    TErrorMailbox errors;
    TFakeClock clock;
    TSerialLink link(errors, nullptr, clock);

    EXPECT_FALSE(link.WaitForByte(6, 3000));
    EXPECT_EQ(clock.T - 1000000u, 3001u);
    EXPECT_EQ(clock.Waits, std::vector<int64_t>{3001}) << "one wait for the whole time, not slices";
}

TEST(DiscardRx, EmptiesTheRingFromTheConsumerSide)
{
    TErrorMailbox errors;
    TSerialLink link(errors);
    link.RxRing.Tail.store(262140);
    link.RxRing.Head.store(262140);
    PutReceived(link.RxRing, {1, 2, 3, 4, 5, 6});

    link.DiscardRx();

    EXPECT_TRUE(link.RxRing.IsEmpty());
    EXPECT_EQ(link.RxRing.Tail.load(), 2);
}

// The worker carries out a discard request before its next chunk; bytes
// queued after the request, and bytes already sent, are never touched.
struct TDiscardCase {
    const char* Name;
    int32_t QueuedBefore;  // unsent when the request is made
    int32_t QueuedAfter;   // queued after the request
    int32_t SentMeanwhile; // taken by the worker before it sees the request
    int32_t Left;          // waiting once the request is carried out
};

class TxDiscard : public ::testing::TestWithParam<TDiscardCase> {};

TEST_P(TxDiscard, DropsExactlyTheBytesQueuedBeforeTheRequest)
{
    const TDiscardCase c = GetParam();
    TErrorMailbox errors;
    TFakeClock clock;
    TSerialLink link(errors, nullptr, clock);
    SetUnsent(link.TxRing, 16000, 0);
    ASSERT_TRUE(link.TxQueueStr(TShortBytes(std::string(c.QueuedBefore, 'a'))));
    link.RequestTxDiscard();
    if (c.QueuedAfter > 0) {
        ASSERT_TRUE(link.TxQueueStr(TShortBytes(std::string(c.QueuedAfter, 'b'))));
    }
    link.TxRing.Tail.store((16000 + c.SentMeanwhile) % TTxRing::Size);

    link.ApplyTxDiscard();

    EXPECT_EQ(link.TxRing.Waiting(), c.Left);
    EXPECT_EQ(link.TxDiscardHead.load(), -1) << "a request is carried out once";
    if (c.Left > 0) {
        EXPECT_EQ(link.TxRing.Data[link.TxRing.Tail.load()], 'b');
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxDiscard,
    ::testing::Values(TDiscardCase{"all_unsent", 200, 0, 0, 0}, TDiscardCase{"keeps_later", 20, 10, 0, 10},
                      TDiscardCase{"part_sent", 20, 10, 15, 10}, TDiscardCase{"sent_past_mark", 20, 10, 25, 5},
                      TDiscardCase{"across_wrap", 255, 255, 0, 255}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TxDiscard, NoRequestLeavesTheRingAlone)
{
    TErrorMailbox errors;
    TSerialLink link(errors);
    SetUnsent(link.TxRing, 5, 40);
    link.ApplyTxDiscard();
    EXPECT_EQ(link.TxRing.Waiting(), 40);
}

} // namespace
