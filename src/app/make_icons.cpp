// Writes the program's icon, the logo its window shows, as PNG files in the
// layout of an icon theme: make_icons FOLDER SIZE... writes
// FOLDER/SIZExSIZE/apps/kolvane.png for each size.

#include "window/terminal_area.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    // The logo's black is transparent; the icon keeps that as its alpha.
    const QImage logo = MakeLogo().convertToFormat(QImage::Format_ARGB32);
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > logo.width()) {
            std::fprintf(stderr, "%s: not an icon size up to %d: %s\n", argv[0], logo.width(), argv[i]);
            return 2;
        }
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QString file = folder + "/kolvane.png";
        const QImage icon = logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
