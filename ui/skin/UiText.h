// String-table texts as QString for the widgets, and the split of a
// multi-line text into the lines a message box adds. GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// Text of a number in this thread's interface block.
QString UiText(int number);

// A text cut at each carriage return and line feed.
QStringList SplitUiLines(const QString& text);

// Lines as the dialog runner takes them (UTF-8).
std::vector<std::string> Utf8Lines(const QStringList& lines);
