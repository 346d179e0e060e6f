#pragma once
// Qt for a test program: one application on the offscreen platform for all
// of its tests, and event-loop runs that wait for a condition.

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

// TApp is QGuiApplication for the engine's tests, QApplication where widgets
// are made. Register it with ::testing::AddGlobalTestEnvironment.
template <class TApp>
class TQtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        App = std::make_unique<TApp>(Argc, Argv);
    }
    void TearDown() override { App.reset(); }

private:
    // The application keeps references to these for its whole life.
    int Argc = 1;
    char Name[16] = "kolvane-tests";
    char* Args[2] = {Name, nullptr};
    char** Argv = Args;
    std::unique_ptr<TApp> App;
};

// Runs the event loop, as the program does (idle events included), until
// Condition holds or TimeoutMs passes.
inline bool ProcessUntil(const std::function<bool()>& Condition, int TimeoutMs = 5000)
{
    if (Condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Condition())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return Condition();
}

inline void ProcessFor(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}
