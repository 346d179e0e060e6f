#include "app/app_identity.h"

#include "qt_test_app.h"
#include "window/terminal_area.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

QImage Argb(const QImage& Image)
{
    return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Task bars and Alt+Tab show the logo, not Qt's generic picture; every
// window without an icon of its own takes the application's.
TEST(AppIdentity, TheApplicationIconIsTheLogo)
{
    SetApplicationIdentity();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage logo = Argb(MakeLogo());
    const QImage shown = Argb(icon.pixmap(logo.size()).toImage());
    ASSERT_EQ(shown.size(), logo.size());
    EXPECT_TRUE(shown == logo);
    EXPECT_FALSE(icon.pixmap(QSize(16, 16)).isNull());
}

// Wayland compositors match a window to its desktop entry (icon, name)
// by this name; it must be the installed entry's.
TEST(AppIdentity, TheDesktopFileNameIsTheDesktopEntrys)
{
    SetApplicationIdentity();
    const std::filesystem::path entry = KOLVANE_DESKTOP_FILE;
    ASSERT_TRUE(std::filesystem::exists(entry)) << entry;
    EXPECT_EQ(QApplication::desktopFileName().toStdString(), entry.stem().string());
}

} // namespace
