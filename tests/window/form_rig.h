#pragma once
// The real main window on the offscreen platform, built so that it touches
// none of the user's files: its configuration and executable paths point
// into a temporary folder, and no worker runs unless a test starts one.

#include "qt_test_app.h"
#include "window/main_loop_schedule.h"
#include "window/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Shift and Caps Lock as the test sets them. Delay makes the key-state
// step of the tick slow, to use up the pump's budget before the pump runs.
class TFakeModifierKeys : public TModifierKeys {
public:
    bool Shift = false;
    bool Caps = false;
    int DelayMs = 0;
    bool ShiftHeld() const override
    {
        if (DelayMs > 0)
            SleepMs(DelayMs);
        return Shift;
    }
    // Each executed tick asks once, for the cursor's colour.
    bool CapsLockOn() const override
    {
        ++ExecutedTicks;
        return Caps;
    }
    mutable int64_t ExecutedTicks = 0;
    // Caps Lock switched in another window: the keyboard's state changes
    // with no key event to this program.
    void SwitchCapsLockElsewhere()
    {
        Caps = !Caps;
        NotifyChange();
    }
};

// Answers every modal message box that comes up and records it.
class TMessageCatcher {
public:
    struct TMessage {
        std::string Caption;
        std::string Text;
        QMessageBox::Icon Icon;
    };

    TMessageCatcher()
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Messages.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon()});
                box->accept();
            }
        });
        Timer.start();
    }

    std::vector<TMessage> Messages;

private:
    QTimer Timer;
};

struct TFormRig {
    explicit TFormRig(const std::function<void(const std::string& Folder)>& Prepare = {})
    {
        Folder = Dir.path().toStdString() + "/";
        ConfigPath = Folder + "config/Kolvane64.cfg";
        if (Prepare)
            Prepare(Folder);
        TForm1Options options;
        options.StartWorkers = false;
        options.ConfigPath = ConfigPath;
        options.ExecutablePath = Folder + "kolvane";
        Form = std::make_unique<TForm1>(options);
        auto keys = std::make_unique<TFakeModifierKeys>();
        Keys = keys.get();
        Form->SetModifierKeys(std::move(keys));
    }

    // Puts bytes into the receive ring as the serial worker would.
    void Receive(std::string_view Bytes)
    {
        TRxRing& ring = Form->Link.RxRing;
        int32_t head = ring.Head.load();
        for (char c : Bytes) {
            ring.Data[head] = static_cast<uint8_t>(c);
            head = TRxRing::Next(head);
        }
        ring.Head.store(head);
    }

    // One executed tick, as the loop runs it while the application is idle:
    // the idle event comes first, so the tick is not one of the half-rate
    // ticks of a busy application; a frame the tick holds, as the area was
    // repainted less than a frame ago, is let come, so that the tick has
    // shown what it changed when this returns.
    void Tick()
    {
        Form->ApplicationPropertiesIdle();
        Form->Timer1Timer();
        ASSERT_TRUE(ProcessUntil([&] { return !Form->LoopSnapshot().PaintDeferred; }));
    }

    // --- the situations the window reacts to, as its collaborators and the
    // user bring them about. No serial worker runs in the rig: what it would
    // leave in the link (the port's state, its heartbeat, the stamps of the
    // last bytes) is set as it would set it, and so is the progress of a
    // paste, which the feeder makes at the pace of the clock.

    // The port open (or closed), as the serial worker leaves it. Its device
    // is a file of the rig's folder, there for as long as the port is open
    // (the error reporter looks for it).
    void SetOnline(bool On)
    {
        if (On) {
            Form->Link.ConnPort = Folder + "ttyRig";
            std::ofstream(Form->Link.ConnPort).flush();
        }
        Form->Link.ConnState = On ? kConnOpen : kConnClosed;
    }
    // Hold (Alt+8): the pump leaves the receive ring alone.
    void SetHold(bool On)
    {
        if (Form->Link.Hold != On)
            PressKey(Qt::Key_8, Qt::AltModifier);
        EXPECT_EQ(Form->Link.Hold, On);
    }
    // A paste of Text under way with its first Sent bytes sent.
    void StartPaste(const std::string& Text, int32_t Sent = 0)
    {
        Form->PasteState.Buf = Text;
        Form->PasteState.Len = static_cast<int32_t>(Text.size());
        Form->PasteState.Pos = Sent + 1;
    }
    // The command menu's "CANCEL paste".
    void EndPaste() { Form->MenuItem4BClick(); }
    // The serial worker's last sign of life, AgoMs ago: past 300 ms it
    // counts as stuck, in a read when InRead.
    void Heartbeat(int64_t AgoMs = 0, bool InRead = false)
    {
        Form->Link.SerialHeartbeat = NowTick() - static_cast<TTick>(AgoMs);
        Form->Link.SerialInRead = InRead;
    }
    // The last byte received and the last sent, that long ago.
    void LastTraffic(int64_t RxAgoMs, int64_t TxAgoMs)
    {
        Form->Link.LastRxTick = NowTick() - static_cast<TTick>(RxAgoMs);
        Form->Link.LastTxTick = NowTick() - static_cast<TTick>(TxAgoMs);
    }
    // The application idle (its event loop just went to wait), or busy: its
    // event loop has not waited for longer than a busy application's time.
    void SetIdle(bool Idle)
    {
        if (Idle)
            Form->ApplicationPropertiesIdle();
        else
            SleepMs(kBusyAppMs + 1);
    }
    // The lamp test (Ctrl+2, which says in a box what it switched to):
    // every status label shows.
    void SetLampTest(bool On)
    {
        for (int i = 0; i < 2; ++i) {
            TMessageCatcher catcher;
            PressKey(Qt::Key_2, Qt::ControlModifier);
            if (catcher.Messages.size() == 1 && (catcher.Messages[0].Text.find(" ON") != std::string::npos) == On)
                return;
        }
        ADD_FAILURE() << "Ctrl+2 did not switch the lamp test " << (On ? "on" : "off");
    }
    // The application activated (the first time: the main loop starts) or
    // left.
    void SetActive(bool On)
    {
        if (On)
            Form->ApplicationPropertiesActivate();
        else
            Form->ApplicationPropertiesDeactivate();
    }

    // A key pressed and released on the window; Text is what it types.
    void PressKey(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {})
    {
        QKeyEvent press(QEvent::KeyPress, Key, Modifiers, Text);
        QApplication::sendEvent(Form.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Modifiers, Text);
        QApplication::sendEvent(Form.get(), &release);
    }
    // F11 asks the device for a transfer and opens the watch for its
    // announcement. Online, so that the key's string goes to the device
    // rather than onto the screen.
    void OpenTransferWatch()
    {
        SetOnline(true);
        PressKey(Qt::Key_F11);
    }
    // The port closed, then the transfer timer's turn: an announced
    // transfer finds the line gone and ends at once.
    void EndTransferOffline()
    {
        SetOnline(false);
        Form->Timer3Timer();
    }

    // The loop started by the first activation, with nothing under way: the
    // fade-in run to its end, no key, button or wheel for a while (the
    // activation counts as one), the cursor shown as its blink phase has it
    // (a cursor that moved is shown whatever the phase, until the phase
    // changes), the worker waiting for work, the last bytes received and
    // sent TrafficAgoMs ago.
    void StartQuietLoop(int64_t TrafficAgoMs = 5000)
    {
        SetActive(true);
        for (int i = 0; i < 100 && Form->Lifecycle->FadingIn(); ++i)
            Tick();
        ASSERT_FALSE(Form->Lifecycle->FadingIn());
        SleepMs(kRecentInputMs);
        Form->Link.SerialWaiting = true;
        Tick();
        const TTick phase = NowTick() / kBlinkPhaseMs;
        while (NowTick() / kBlinkPhaseMs == phase)
            SleepMs(1);
        Tick();
        LastTraffic(TrafficAgoMs, TrafficAgoMs);
    }

    // The bytes queued for the device so far.
    std::string Sent() const
    {
        const TTxRing& ring = Form->Link.TxRing;
        std::string s;
        for (int32_t i = ring.Tail.load(); i != ring.Head.load(); i = TTxRing::Next(i))
            s.push_back(static_cast<char>(ring.Data[i]));
        return s;
    }

    std::string Row(int R) const
    {
        std::string s(reinterpret_cast<const char*>(&Form->Term.TextShadow[R][1]), kScreenCols);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

    QTemporaryDir Dir;
    std::string Folder;
    std::string ConfigPath;
    std::unique_ptr<TForm1> Form;
    TFakeModifierKeys* Keys = nullptr;
};
