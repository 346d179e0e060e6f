// The built-in screen font on a desktop whose font resolution is not the
// usual 96 dots per inch: the designed font is given in pixels, so the cell
// and the window must not grow or shrink with the resolution, and what the
// configuration file keeps must bring the same font back.

#include "form_rig.h"

#include "support/file_text.h"

#include <QFontMetrics>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Before the application exists: fonts at 144 dots per inch, no scaling of
// the window to make up for it (as a user who only enlarges fonts has it).
const bool kHighFontDpi = [] {
    setenv("QT_FONT_DPI", "144", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    return true;
}();

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<QApplication>);

TEST(FontDpi, TheBuiltInFontIsSixteenPixelsAndComesBackFromTheFileItWrites)
{
    ASSERT_EQ(QFontMetrics(QFont()).fontDpi(), 144.0) << "the font resolution did not take";
    QFont designed(QStringLiteral("Monospace"));
    designed.setStyleHint(QFont::TypeWriter);
    designed.setPixelSize(16);
    const QFontMetrics metrics(designed);

    TFormRig first;
    TForm1& f = *first.Form;
    EXPECT_EQ(f.Term.CellW, metrics.horizontalAdvance(QLatin1Char('#')));
    EXPECT_EQ(f.Term.CellH, metrics.height());
    EXPECT_EQ(f.Term.Image1.height(), 24 * metrics.height());

    // The file written at exit starts the next run with the same cell.
    f.FormDestroy();
    TFormRig second([&](const std::string& Folder) {
        ASSERT_TRUE(std::filesystem::exists(first.ConfigPath));
        const std::string text = FileText(first.ConfigPath);
        mkdir((Folder + "config").c_str(), 0700);
        std::FILE* out = std::fopen((Folder + "config/Kolvane64.cfg").c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    });
    EXPECT_EQ(second.Form->Term.CellW, f.Term.CellW);
    EXPECT_EQ(second.Form->Term.CellH, f.Term.CellH);
}

} // namespace
