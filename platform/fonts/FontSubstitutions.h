// The one table of face names the program asks for and the installed
// families that stand in for them: the interface's faces (Gulim, Tahoma,
// Arial, "MS Shell Dlg"), Latin first and a CJK family after it so every text
// of the string table has its glyphs, and the tile OSD's faces (Verdana,
// Courier New). Install once at start on the GUI thread (a second call
// changes nothing); the lookup is a constant table, any thread.
#pragma once

#include <QStringList>

void InstallFontSubstitutions();

// The families a face name resolves to, in order.
QStringList FontSubstitutesFor(const QString& face);
