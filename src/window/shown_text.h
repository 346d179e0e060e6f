#pragma once
// The program's texts end their lines with a lone CR, at which Qt does not
// break: shown in a widget, each CR becomes a line feed.

#include <QString>

#include <string_view>

inline QString ShownText(std::string_view Text)
{
    QString s = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}
