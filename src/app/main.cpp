#include "serial/serial_worker.h"
#include "window/display_loss.h"
#include "window/main_window.h"
#include "window/quit_signals.h"
#include "window/status_line.h"

#include <QApplication>
#include <QProxyStyle>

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
    // A device that hangs up, or a closed standard output under the receive
    // dump, must not end the program.
    IgnoreSigpipe();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(std::string(kProgramTitle)));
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
    return app.exec();
}
