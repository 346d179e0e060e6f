#pragma once
// The real main window on the offscreen platform, built so that it touches
// none of the user's files: its configuration and executable paths point
// into a temporary folder, and no worker runs unless a test starts one.

#include "qt_test_app.h"
#include "window/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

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
    bool CapsLockOn() const override { return Caps; }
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

    // One executed tick: the application counts as idle, so it is not one
    // of the half-rate ticks that do nothing, and the last repaint is a
    // frame old, so the tick shows what it changed.
    void Tick()
    {
        Form->LastIdleTick = NowTick();
        Form->PumpSkipToggle = true;
        Form->LastPaintTick = 0;
        Form->Timer1Timer();
    }

    // --- the situations the window reacts to, as its collaborators and the
    // user bring them about

    // The port open (or closed), as the serial worker leaves it.
    void SetOnline(bool On) { Form->Link.ConnState = On ? kConnOpen : kConnClosed; }
    // Hold (Alt+8): the pump leaves the receive ring alone.
    void SetHold(bool On) { Form->Link.Hold = On; }
    // A paste of Text under way with its first Sent bytes sent.
    void StartPaste(const std::string& Text, int32_t Sent = 0)
    {
        Form->PasteState.Buf = Text;
        Form->PasteState.Len = static_cast<int32_t>(Text.size());
        Form->PasteState.Pos = Sent + 1;
    }
    void EndPaste() { Form->PasteState.Cancel(); }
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
    // The application idle, or busy (not idle for the last 100 ms).
    void SetIdle(bool Idle) { Form->LastIdleTick = NowTick() - (Idle ? 0 : 200); }
    // The lamp test (a hot key): every status label shows.
    void SetLampTest(bool On) { Form->LampTest = On; }
    // The window in front with no dialog over it (the logo goes away).
    void SetActive(bool On) { Form->Lifecycle->AppActive = On; }

    // A key pressed and released on the window.
    void PressKey(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
        QApplication::sendEvent(Form.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Modifiers);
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

    // The loop started by the first activation, with nothing under way:
    // faded in, no key or button for a while, the worker waiting for work,
    // the last bytes received and sent TrafficAgoMs ago.
    void StartQuietLoop(int64_t TrafficAgoMs = 5000)
    {
        Form->ApplicationPropertiesActivate();
        Form->Lifecycle->FadeInActive = false;
        Form->Keys.LastKeyTick = Form->LastInputTick = NowTick() - 5000;
        Form->Link.SerialWaiting = true;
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
