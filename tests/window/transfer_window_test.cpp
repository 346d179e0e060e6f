// The transfers on the real main window under the offscreen platform, with
// the port open on a pseudo-terminal whose master side plays the device:
// the paced paste from the clipboard and from a file, XModem transfers
// announced by the device, and the cancel requests that reach a running
// transfer (Ctrl+C, closing the window, closing its file dialog).

#include "serial/pty_device.h"
#include "serial/serial_worker.h"
#include "support/file_text.h"
#include "support/xmodem_bytes.h"
#include "window/form_rig.h"
#include "window/main_window.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class TTransferAppEnvironment : public TQtAppEnvironment<QApplication> {
public:
    void SetUp() override
    {
        TQtAppEnvironment::SetUp();
        // A window closed by a test must not end the event loops of the rest.
        QApplication::setQuitOnLastWindowClosed(false);
    }
};

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TTransferAppEnvironment);

// Runs Action on the GUI thread once Condition holds, polled by a timer,
// so that it also fires inside the event processing of a running transfer.
class TWhen {
public:
    TWhen(std::function<bool()> Condition, std::function<void()> Action)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this, Condition = std::move(Condition), Action = std::move(Action)] {
            if (Done || !Condition())
                return;
            Done = true;
            Action();
        });
        Timer.start(2);
    }
    bool Done = false;

private:
    QTimer Timer;
};

// The device's side of an XModem exchange, run on its own thread while the
// GUI thread runs the transfer. Every step waits a bounded time; the first
// step that fails is recorded and ends the script.
class TDeviceScript {
public:
    explicit TDeviceScript(TPtyDevice& Device) : Device(Device) {}

    void Send(const std::string& Bytes)
    {
        if (Error.empty() && !Device.Send(Bytes))
            Error = "cannot write to the terminal";
    }
    // Reads until the bytes read end with Tail; returns them.
    std::string ReadUntil(const std::string& Tail, const char* Step, int TimeoutMs = 5000)
    {
        std::string got;
        if (!Error.empty())
            return got;
        const TTick start = NowTick();
        while (got.size() < Tail.size() || got.compare(got.size() - Tail.size(), Tail.size(), Tail) != 0) {
            const int64_t left = TimeoutMs - ElapsedMs(start);
            const std::string b = left > 0 ? Device.Receive(1, static_cast<int>(left)) : std::string();
            if (b.empty()) {
                Error = std::string("no ") + Step;
                return got;
            }
            got += b;
        }
        return got;
    }
    std::string Read(size_t Count, const char* Step, int TimeoutMs = 5000)
    {
        if (!Error.empty())
            return {};
        std::string got = Device.Receive(Count, TimeoutMs);
        if (got.size() != Count)
            Error = std::string("short ") + Step;
        return got;
    }

    std::string Error;

private:
    TPtyDevice& Device;
};

// The transfer's file dialogs, answered with Chosen (empty: cancelled);
// each dialog asked for is recorded.
class TAnsweringPicker : public TTransferFilePicker {
public:
    bool ChooseFile(TTransferDialog Which, std::string& Path) override
    {
        Asked.push_back(Which);
        if (Chosen.empty())
            return false;
        Path = Chosen;
        return true;
    }

    std::string Chosen;
    std::vector<TTransferDialog> Asked;
};

class TransferWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Catcher = std::make_unique<TMessageCatcher>();
        ASSERT_TRUE(Rig.Dir.isValid());
        ASSERT_TRUE(Device.Ok());
        Form->SetTransferFilePicker(&Picker);
        Worker = std::make_unique<TSerialThread>(Form->Link);
        ASSERT_TRUE(Worker->Started());
        Form->Link.OpenPort(Device.SlavePath, 115200, 8, 0, 1);
        ASSERT_EQ(Form->Link.ConnState.load(), kConnOpen) << Form->Errors.PendingCode();
        // As the first activation does: the ticks are stamped, the timers run.
        Form->ApplicationPropertiesActivate();
    }

    void TearDown() override
    {
        if (DeviceThread.joinable())
            DeviceThread.join();
        Form->Link.ClosePort();
        Worker.reset();
        Form.reset();
    }

    std::string WriteTextFile(const std::string& Name, const std::string& Text)
    {
        const std::string path = Folder + Name;
        std::ofstream(path, std::ios::binary) << Text;
        return path;
    }

    // What the device has received so far, without waiting.
    std::string Drain()
    {
        std::string got;
        for (;;) {
            pollfd p{Device.Master, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return got;
            char buf[256];
            const ssize_t n = read(Device.Master, buf, sizeof buf);
            if (n <= 0)
                return got;
            got.append(buf, static_cast<size_t>(n));
        }
    }

    // The user presses F11, which opens the window's watch for an
    // announcement and sends the key's string; the device hears it and runs
    // Script on its own thread.
    void Announce(std::function<void(TDeviceScript&)> Script)
    {
        Rig.PressKey(Qt::Key_F11);
        DeviceThread = std::thread([this, Script = std::move(Script)] {
            Script_.ReadUntil("\x1b[23~", "F11");
            Script(Script_);
            ScriptDone = true;
        });
    }

    bool TransferOver() const
    {
        return ScriptDone && !Form->XModem.XModemRunning && !Form->XModem.XModemPending && !Form->XModem.Announced();
    }

    std::string Row(int R) const
    {
        const auto& r = Form->Term.TextShadow[R];
        std::string s(reinterpret_cast<const char*>(&r[1]), kScreenCols);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

    TAnsweringPicker Picker; // outlives the window that asks it
    TFormRig Rig;
    std::unique_ptr<TForm1>& Form = Rig.Form;
    const std::string& Folder = Rig.Folder;
    TPtyDevice Device;
    std::unique_ptr<TSerialThread> Worker;
    std::string& Chosen = Picker.Chosen;
    std::vector<TTransferDialog>& Asked = Picker.Asked;
    TDeviceScript Script_{Device};
    std::thread DeviceThread;
    std::atomic<bool> ScriptDone{false};
    // Made once the application exists.
    std::unique_ptr<TMessageCatcher> Catcher;
    std::vector<TMessageCatcher::TMessage>& Messages() { return Catcher->Messages; }
};

// --- the paced paste

TEST_F(TransferWindow, ClipboardPasteGoesAtTheDevicesPace)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8("AB\ncaf\u00e9  \n"));
    Form->MenuItem4A1and2Click(Form->MenuItem4A1);
    // UTF-8 bytes, brought to 7 bits: "é" (C3 A9) is "C)".
    ASSERT_EQ(Form->PasteState.Buf, "AB\rcafC)\r");

    QGuiApplication::clipboard()->setText("other");
    Form->MenuItem4A1and2Click(Form->MenuItem4A1);
    EXPECT_EQ(Form->PasteState.Buf, "AB\rcafC)\r") << "a second paste does not start while one runs";

    std::string got;
    ASSERT_TRUE(ProcessUntil([&] { return (got += Drain()).find('\r') != std::string::npos; }));
    EXPECT_EQ(got, "AB\r");
    EXPECT_EQ(Form->Timer3->interval(), TPasteFeeder::kPasteInterval);

    // After a CR the paste waits while the device is still talking.
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] { Device.Send("."); });
    chatter.start(40);
    ProcessFor(500);
    chatter.stop();
    EXPECT_EQ(got + Drain(), "AB\r") << "nothing more while the device talks";

    ASSERT_TRUE(ProcessUntil([&] { return (got += Drain()).size() >= 9; }));
    EXPECT_EQ(got, "AB\rcafC)\r");
    ASSERT_TRUE(ProcessUntil([&] { return Form->Timer3->interval() == TPasteFeeder::kIdleInterval; }));
    EXPECT_FALSE(Form->PasteState.Running());
    EXPECT_FALSE(Form->Timer3->isActive()) << "no paste: the transfer timer rests";
    EXPECT_GE(Form->PasteFeeder.PasteLastSendTick - Form->PasteFeeder.PasteStartTick, 500u)
        << "the last paste's duration covers the wait";
}

TEST_F(TransferWindow, FilePasteAsksOpenDialog1AndCanBeCancelled)
{
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += std::to_string(i) + " REM\r\n";
    Chosen = WriteTextFile("prog.bas", text);
    Form->MenuItem4A1and2Click(Form->MenuItem4A2);
    ASSERT_EQ(Asked, std::vector<TTransferDialog>{TTransferDialog::OpenDialog1});
    ASSERT_TRUE(Form->PasteState.Running());

    std::string got;
    ASSERT_TRUE(ProcessUntil([&] { return (got += Drain()).size() >= 3; }));
    Form->MenuItem4BClick();
    EXPECT_FALSE(Form->PasteState.Running());
    ProcessFor(400);
    got += Drain();
    EXPECT_LT(got.size(), 10u) << "nothing is offered after the cancel";
    EXPECT_EQ(got, text.substr(0, got.size()));
}

TEST_F(TransferWindow, PasteBegunOfflineIsDropped)
{
    Form->Link.ClosePort();
    QGuiApplication::clipboard()->setText("PRINT 1\n");
    Form->MenuItem4A1and2Click(Form->MenuItem4A1);
    ASSERT_TRUE(Form->PasteState.Running()) << "the command does not look at the port";
    ASSERT_TRUE(ProcessUntil([&] { return !Form->PasteState.Running(); }, 2000));
    EXPECT_EQ(Form->Link.TxRing.Waiting(), 0);

    Chosen.clear();
    Form->MenuItem4A1and2Click(Form->MenuItem4A2);
    EXPECT_FALSE(Form->PasteState.Running()) << "a cancelled dialog starts nothing";
    Form->MenuItem4A1and2Click(nullptr);
    EXPECT_FALSE(Form->PasteState.Running());
}

// --- XModem announced by the device

TEST_F(TransferWindow, UploadRunsWhenTheDeviceAnnouncesItReceives)
{
    Chosen = WriteTextFile("print.bas", "PRINT 1\n");
    std::string command, block, end;
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM RECEIVE\r\n");
        D.ReadUntil(std::string(1, CAN), "CAN");
        D.Send(std::string(1, ACK));
        command = D.ReadUntil("\r", "command");
        D.Send(std::string(1, NAK));
        block = D.Read(132, "block");
        D.Send(std::string(1, ACK));
        end = D.Read(1, "EOT");
        D.Send(std::string(1, ACK));
    });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    DeviceThread.join();
    ASSERT_EQ(Script_.Error, "");
    EXPECT_EQ(command, "XMODEM RECEIVE\r");
    EXPECT_EQ(block, Block(1, "PRINT 1\r"));
    EXPECT_EQ(static_cast<uint8_t>(block.back()), 235);
    EXPECT_EQ(end, std::string(1, EOT));
    EXPECT_EQ(Asked, std::vector<TTransferDialog>{TTransferDialog::OpenDialog2});
    EXPECT_EQ(Row(1), "XMODEM RECEIVE");
    EXPECT_EQ(Row(2), "  wait...") << "progress overwrote itself on the cursor's line";
    EXPECT_FALSE(Form->Timer3->isActive()) << "the transfer timer rests until a paste or an announcement";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TransferWindow, DownloadRunsWhenTheDeviceAnnouncesItSends)
{
    Chosen = Folder + "saved.bas";
    const std::string second = std::string(60, 'x') + "\r\n";
    std::vector<std::string> answers;
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM SEND\r\n");
        D.ReadUntil(std::string(1, NAK), "NAK");
        D.Send(Block(1, std::string(128, 'a')));
        answers.push_back(D.Read(1, "answer 1"));
        D.Send(Block(2, second + std::string(66, SUB)));
        answers.push_back(D.Read(1, "answer 2"));
        D.Send(std::string(1, EOT));
        answers.push_back(D.Read(1, "answer EOT"));
    });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    DeviceThread.join();
    ASSERT_EQ(Script_.Error, "");
    EXPECT_EQ(answers, (std::vector<std::string>{{ACK}, {ACK}, {ACK}}));
    EXPECT_EQ(Asked, std::vector<TTransferDialog>{TTransferDialog::SaveDialog2});
    EXPECT_EQ(FileText(Chosen), std::string(128, 'a') + second);
    EXPECT_FALSE(Form->Timer3->isActive()) << "the transfer timer rests until a paste or an announcement";

    // The pump runs again: what the device says now is displayed.
    Device.Send("READY\r\n");
    EXPECT_TRUE(ProcessUntil([&] { return Row(2) == "READY"; }, 3000)) << Row(2);
}

// A download the terminal gives up on leaves nothing of it on the screen: the
// rest of the refused 1K block, still arriving after CAN CAN, is read and
// dropped, and only what the device says afterwards is displayed.
TEST_F(TransferWindow, RefusedDownloadLeavesNoBlockOnTheScreen)
{
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM SEND\r\n");
        D.ReadUntil(std::string(1, NAK), "NAK");
        D.Send(std::string(1, STX) + "\x01\xfe");
        D.ReadUntil(std::string(2, CAN), "CAN CAN");
        // The block goes on as a slow line brings it.
        for (int i = 0; i < 4; ++i) {
            D.Send(std::string(256, 'k'));
            SleepMs(100);
        }
        D.Send("\x2c");
    });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    DeviceThread.join();
    ASSERT_EQ(Script_.Error, "");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].Text.find("1K blocks are not supported"), std::string::npos);

    Device.Send("READY\r\n");
    EXPECT_TRUE(ProcessUntil([&] { return Row(2) == "READY"; }, 3000)) << Row(2);
    EXPECT_EQ(Row(1), "XMODEM SEND");
    EXPECT_EQ(Row(3), "");
}

// A USB bridge unplugged in the middle of a download: the error reporter
// closes the port and says so; the transfer ends without a message of its
// own, so the user sees one message, captioned as every error is.
TEST_F(TransferWindow, ADeviceThatVanishesDuringADownloadIsReportedOnce)
{
    const std::string link = Folder + "ttyBridge";
    ASSERT_EQ(symlink(Device.SlavePath.c_str(), link.c_str()), 0);
    Form->Link.ClosePort();
    Form->Link.OpenPort(link, 115200, 8, 0, 1);
    ASSERT_EQ(Form->Link.ConnState.load(), kConnOpen);
    Chosen = Folder + "never.bas";
    std::string answer;
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM SEND\r\n");
        D.ReadUntil(std::string(1, NAK), "NAK");
        D.Send(Block(1, std::string(128, 'a')));
        answer = D.Read(1, "answer 1");
        unlink(link.c_str());
    });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    ASSERT_EQ(Script_.Error, "");
    EXPECT_EQ(answer, std::string(1, ACK));
    // Long enough for a second message to come, were there one.
    ProcessFor(1000);
    EXPECT_EQ(Form->Link.ConnState.load(), kConnClosed);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Caption, "Kolvane - Error");
    EXPECT_NE(Messages()[0].Text.find("Serial device symlink missing:"), std::string::npos) << Messages()[0].Text;
    EXPECT_TRUE(Asked.empty()) << "nothing is saved";
}

TEST_F(TransferWindow, UnreadableUploadFileIsReported)
{
    Chosen = Folder + "missing.bas";
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM RECEIVE\r\n");
        D.ReadUntil(std::string(1, CAN), "CAN");
        D.Send(std::string(1, ACK));
    });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].Text.find("Exception reading from file " + Chosen), std::string::npos);
    ProcessFor(100);
    EXPECT_EQ(Drain(), "") << "nothing more is sent";
}

// --- cancel requests reach a running transfer at its next wait

struct TCancelCase {
    const char* Name;
    bool ByClose; // else Ctrl+C
};

class TransferCancel : public TransferWindow, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(TransferCancel, EndsTheUploadWithCanCan)
{
    Chosen = WriteTextFile("print.bas", "PRINT 1\n");
    std::atomic<bool> commandSeen{false};
    std::string tail;
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM RECEIVE\r\n");
        D.ReadUntil(std::string(1, CAN), "CAN");
        D.Send(std::string(1, ACK));
        D.ReadUntil("XMODEM RECEIVE\r", "command");
        // No NAK: the terminal waits, and the user gives up.
        commandSeen = true;
        tail = D.ReadUntil(std::string(2, CAN), "CAN CAN");
    });
    bool aliveAfterClose = false;
    TWhen cancel([&] { return commandSeen.load(); },
                 [&] {
                     ASSERT_TRUE(Form->XModem.XModemRunning) << "inside the transfer's waits";
                     if (GetParam().ByClose) {
                         EXPECT_FALSE(Form->close()) << "the close waits for the transfer";
                         aliveAfterClose = Form->Link.ConnState.load() == kConnOpen;
                     } else {
                         Rig.PressKey(Qt::Key_C, Qt::ControlModifier);
                     }
                 });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    DeviceThread.join();
    ASSERT_TRUE(cancel.Done);
    EXPECT_EQ(Script_.Error, "");
    EXPECT_EQ(tail, std::string(2, CAN));
    EXPECT_TRUE(Messages().empty()) << "the user's own cancel is not reported";
    if (GetParam().ByClose) {
        EXPECT_TRUE(aliveAfterClose) << "shut-down did not run under the transfer";
        EXPECT_TRUE(ProcessUntil([&] { return Form->Link.ConnState.load() == kConnClosed; }, 3000))
            << "the window closes once the transfer has returned";
        EXPECT_TRUE(Form->Lifecycle->ShutDownBegun());
    } else {
        EXPECT_EQ(Form->Link.ConnState.load(), kConnOpen);
        EXPECT_FALSE(Form->Timer3->isActive()) << "the transfer timer rests until a paste or an announcement";
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, TransferCancel,
                         ::testing::Values(TCancelCase{"CtrlC", false}, TCancelCase{"CloseWindow", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TransferWindow, ClosingTheWindowClosesTheTransfersFileDialog)
{
    Form->SetTransferFilePicker(nullptr); // the window's own dialog
    std::string dialogTitle;
    bool dialogOpenFlag = false;
    Announce([&](TDeviceScript& D) {
        D.Send("XMODEM RECEIVE\r\n");
        D.ReadUntil(std::string(1, CAN), "CAN");
        D.Send(std::string(1, ACK));
    });
    TWhen close([&] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                [&] {
                    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    dialogTitle = dialog->windowTitle().toStdString();
                    dialogOpenFlag = Form->LoopSnapshot().DialogOpen;
                    Form->close();
                });
    ASSERT_TRUE(ProcessUntil([&] { return TransferOver(); }, 10000)) << Script_.Error;
    EXPECT_EQ(dialogTitle, "XModem LOAD");
    EXPECT_TRUE(dialogOpenFlag);
    EXPECT_FALSE(Form->LoopSnapshot().DialogOpen);
    EXPECT_TRUE(ProcessUntil([&] { return Form->Link.ConnState.load() == kConnClosed; }, 3000));
    EXPECT_EQ(Drain(), "") << "a cancelled dialog sends nothing more";
}

// --- the dialogs themselves

TEST(TransferDialogs, TitlesFiltersAndOptions)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const QStringList filters = {"Basic Files (*.BAS) (*.bas)", "Text Files (*.TXT) (*.txt)", "All Files (*.*) (*.*)"};
    struct TCase {
        TTransferDialog Which;
        const char* Title;
        QFileDialog::AcceptMode Accept;
        QFileDialog::FileMode Mode;
        QStringList Filters;
    } cases[] = {
        {TTransferDialog::OpenDialog1, "Open Existing File", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filters},
        {TTransferDialog::OpenDialog2, "XModem LOAD", QFileDialog::AcceptOpen, QFileDialog::ExistingFile, filters},
        {TTransferDialog::SaveDialog2, "XModem SAVE", QFileDialog::AcceptSave, QFileDialog::AnyFile, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        QFileDialog d;
        SetUpTransferDialog(d, c.Which, folder);
        EXPECT_EQ(d.windowTitle().toStdString(), c.Title);
        EXPECT_EQ(d.acceptMode(), c.Accept);
        EXPECT_EQ(d.fileMode(), c.Mode);
        EXPECT_EQ(d.defaultSuffix(), "bas");
        EXPECT_EQ(QDir(d.directory()).absolutePath(), dir.path());
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
        if (!c.Filters.isEmpty()) {
            EXPECT_EQ(d.nameFilters(), c.Filters);
        }
    }
}

} // namespace
