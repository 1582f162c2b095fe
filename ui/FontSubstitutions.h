// Maps the face names the interface asks for (Gulim, Tahoma, Arial,
// "MS Shell Dlg") to installed families, Latin first and a CJK family after
// it, so every text of the string table has its glyphs. GUI thread, once at
// start (tests call it too; a second call changes nothing).
#pragma once

#include <QStringList>

void InstallFontSubstitutions();

// The families a face name resolves to, in order.
QStringList FontSubstitutesFor(const QString& face);
