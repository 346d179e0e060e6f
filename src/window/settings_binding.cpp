#include "window/settings_binding.h"

#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/layout.h"
#include "window/menu_logic.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <filesystem>

TSettingsBinding::TSettingsBinding(TSerialLink& Link, TTerminal& Term, std::atomic<int32_t>& BellVolume,
                                   QWidget& FontCarrier, const QWidget& Window, int32_t StatusFontHeight)
    : Link(Link), Term(Term), BellVolume(BellVolume), FontCarrier(FontCarrier), Window(Window),
      StatusFontHeight(StatusFontHeight)
{
}

bool TSettingsBinding::Load(const std::string& Path)
{
    CfgFileName = Path;
    TConfig config = CurrentConfig();
    config.FontSize = 0; // none unless the file gives one: the built-in font stays in pixels
    const bool loaded = LoadConfig(CfgFileName, config);
    ApplyConfig(config);
    if (!loaded) {
        Term.Palette = DefaultPalette;
        // A missing file is a first start; one that is there but did not
        // load still holds the user's settings.
        std::error_code ec;
        KeepUnloadedConfig = std::filesystem::exists(CfgFileName, ec);
    }
    return loaded;
}

std::string TSettingsBinding::Save() const
{
    return SaveConfig(CfgFileName, CurrentConfig(), KeepUnloadedConfig);
}

TConfig TSettingsBinding::CurrentConfig() const
{
    TConfig c;
    c.LastPort = Link.LastPort;
    c.LastBaud = Link.LastBaud;
    c.LastFormat = Link.LastFormat;
    const QFont font = FontCarrier.font();
    c.FontName = font.family().toStdString();
    // The file holds points; a font given in pixels is stored as the points
    // that give those pixels at this desktop's font resolution.
    c.FontSize = font.pointSize() > 0 ? font.pointSize()
                                      : qRound(font.pixelSize() * 72.0 / QFontMetricsF(font).fontDpi());
    c.SwapBlackWhite = SwapBlackWhite;
    c.DefaultFg = Term.DefaultFg;
    c.DimMode = Term.DimMode;
    c.BellVolume = BellVolume.load();
    c.Palette = Term.Palette;
    return c;
}

void TSettingsBinding::ApplyConfig(const TConfig& Config)
{
    Link.LastPort = Config.LastPort;
    Link.LastBaud = Config.LastBaud;
    Link.LastFormat = Config.LastFormat;
    QFont font = FontCarrier.font();
    font.setFamily(QString::fromStdString(Config.FontName));
    if (Config.FontSize > 0)
        font.setPointSize(Config.FontSize);
    // A font the screen cannot hold keeps the built-in one, and with it the
    // size the file gets back at exit.
    if (ScreenFontFits(font))
        FontCarrier.setFont(font);
    SwapBlackWhite = Config.SwapBlackWhite;
    Term.DefaultFg = Config.DefaultFg;
    Term.Attr.FgIndex = Config.DefaultFg;
    Term.DimMode = Config.DimMode;
    BellVolume = Config.BellVolume;
    Term.Palette = Config.Palette;
    InitialFontColourMark = Config.FontColourMark;
    InitialDimMark = Config.DimMark;
}

bool TSettingsBinding::ScreenFontFits(const QFont& Font) const
{
    QScreen* screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return true;
    const QRect work = screen->availableGeometry();
    // A font whose em alone is taller than the work area cannot give 24
    // rows that fit; it is refused before it is measured, since the metrics
    // of a font millions of points high overflow.
    const double em =
        Font.pixelSize() > 0 ? Font.pixelSize() : Font.pointSizeF() * QFontMetricsF(Font).fontDpi() / 72.0;
    if (!(em > 0 && em <= work.height()))
        return false;
    const QSize cell = CellSizeOf(Font);
    const int32_t cellW = cell.width();
    const int32_t cellH = cell.height();
    // The font command's own checks, for the window this font gives before
    // it has a frame.
    const TWindowLayout layout = ComputeWindowLayout(cellW, cellH, StatusFontHeight);
    TFontFitInput in;
    in.CellW = cellW;
    in.CellH = cellH;
    in.WindowWidth = layout.Width;
    in.WindowHeight = layout.Height;
    in.LayerWidth = layout.LayerWidth;
    in.LayerHeight = layout.LayerHeight;
    in.WorkWidth = work.width();
    in.WorkHeight = work.height();
    return cellH > 0 && CheckFontFit(in).ErrCode == 0;
}
