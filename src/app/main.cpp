#include "app/app_identity.h"
#include "app/command_line.h"
#include "app/platform_start.h"
#include "serial/serial_worker.h"
#include "window/display_loss.h"
#include "window/main_window.h"
#include "window/quit_signals.h"

#include <QApplication>
#include <QProxyStyle>

#include <cstdio>
#include <optional>
#include <span>

namespace {

// The standard dialog buttons show no icons.
class TNoButtonIconsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Decided before Qt sees the arguments: Qt would take some of them as
    // its own, and --help and --version need no display.
    const std::span<const char* const> args =
        argc > 1 ? std::span<const char* const>(argv + 1, static_cast<size_t>(argc - 1)) : std::span<const char* const>();
    if (const std::optional<TCommandLineAnswer> answer = AnswerCommandLine(args)) {
        std::fputs(answer->Out.c_str(), stdout);
        std::fputs(answer->Err.c_str(), stderr);
        return answer->Status;
    }
    // A device that hangs up, or a closed standard output under the receive
    // dump, must not end the program.
    IgnoreSigpipe();
    std::optional<QApplication> app;
    {
        const TPlatformStartGuard noDisplay;
        app.emplace(argc, argv);
    }
    SetApplicationIdentity();
    QApplication::setStyle(new TNoButtonIconsStyle);
    TForm1 form;
    // From here on a kill, Ctrl+C or a logout closes the window as its close
    // button does, and ends the program whatever dialog is open; earlier
    // there is nothing of the user's to save yet.
    TQuitSignals quitSignals([&form] { form.EndOnSignal(); });
    // A display connection that ends first takes the process with it at
    // once; what the user set or received is saved on the way out.
    TDisplayLossGuard displayLoss([&form] { form.EndWithoutDisplay(); });
    form.show();
    return QApplication::exec();
}
