#include "app/platform_start.h"

#include <QLoggingCategory>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TSeen {
    QtMsgType Type;
    std::string Category, Text;
};
std::vector<TSeen> Seen;

void Record(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    Seen.push_back({Type, Context.category ? Context.category : "", Text.toStdString()});
}

Q_LOGGING_CATEGORY(lcStartTest, "kolvane.start.test")

// While the platform starts, Qt's messages wait; once it has started they
// all reach the handler that was there before, in order, with their
// category, and later messages go straight to it again.
TEST(PlatformStart, MessagesHeldWhileStartingReachTheHandlerAfterwards)
{
    Seen.clear();
    const QtMessageHandler before = qInstallMessageHandler(Record);
    {
        const TPlatformStartGuard guard;
        qWarning("first");
        qCWarning(lcStartTest) << "second";
        qInfo("third");
        EXPECT_TRUE(Seen.empty());
    }
    qWarning("after");
    qInstallMessageHandler(before);

    ASSERT_EQ(Seen.size(), 4u);
    EXPECT_EQ(Seen[0].Text, "first");
    EXPECT_EQ(Seen[0].Type, QtWarningMsg);
    EXPECT_EQ(Seen[1].Text, "second");
    EXPECT_EQ(Seen[1].Category, "kolvane.start.test");
    EXPECT_EQ(Seen[2].Text, "third");
    EXPECT_EQ(Seen[2].Type, QtInfoMsg);
    EXPECT_EQ(Seen[3].Text, "after");
}

TEST(PlatformStart, TheLineNamesAPlatformTheUserChose)
{
    const std::string plain =
        "kolvane: no display to show the window on: DISPLAY or WAYLAND_DISPLAY is not set or cannot be reached";
    EXPECT_EQ(NoDisplayLine(nullptr), plain + "\n");
    EXPECT_EQ(NoDisplayLine(""), plain + "\n");
    EXPECT_EQ(NoDisplayLine("wayland"), plain + " (QT_QPA_PLATFORM=wayland)\n");
}

} // namespace
