// Writes the map page that the camera list shows: the head resource, the map
// key, then the body resource. The key comes from the backup file, so only a
// plain token is ever put into the page's script address; anything else is
// written as no key. Any thread; touches only the destination file.
#pragma once

#include <QByteArray>
#include <QString>

// "BIN" resources of the two page halves.
inline constexpr int kMapPageHeadId = 302;
inline constexpr int kMapPageBodyId = 291;

// True for 1 to 256 characters of A-Z, a-z, 0-9, '_' and '-'.
bool IsAcceptableMapKey(const char* mapKey);

// The page's bytes; empty when a half is missing from the resources.
QByteArray ComposeMapPage(const char* mapKey);

// Creates or replaces the file with the whole page; false when a half is
// missing or the file cannot be written (an old file is then left as it was).
bool WriteMapPage(const QString& destinationPath, const char* mapKey);
