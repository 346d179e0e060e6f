// A QApplication for the whole test program, on the offscreen platform.

#include "qt_test_app.h"

#include <QApplication>

namespace {

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

} // namespace
