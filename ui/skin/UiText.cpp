/*
 * Fetches numbered interface texts as QString, cuts them into lines and turns line lists into the
 * UTF-8 strings dialog runners take.
 */
#include "ui/skin/UiText.h"

#include "resources/strings/UiStrings.h"

QString UiText(int number)
{
    return QString::fromStdString(LoadUiString(number));
}

QStringList SplitUiLines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

std::vector<std::string> Utf8Lines(const QStringList& lines)
{
    std::vector<std::string> out;
    for (const QString& line : lines) out.push_back(line.toStdString());
    return out;
}
