// A QApplication for the whole test program, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace {

class TQtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        App = std::make_unique<QApplication>(Argc, Argv);
    }
    void TearDown() override { App.reset(); }

private:
    int Argc = 1;
    char Name[16] = "kolvane-tests";
    char* Args[2] = {Name, nullptr};
    char** Argv = Args;
    std::unique_ptr<QApplication> App;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);

} // namespace
