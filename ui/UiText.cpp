/*
 * Fetches texts by number and cuts them at CR LF pairs, keeping empty lines.
 */
#include "ui/UiText.h"

#include "resources/strings/UiStrings.h"

QString UiText(int number)
{
    return QString::fromStdString(LoadUiString(number));
}

QStringList SplitUiLines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}
