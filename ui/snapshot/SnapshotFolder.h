// The folder snapshots are saved into, remembered for the rest of the run,
// and the questions asked about it: may it be written, how much room is left.
// GUI thread only (the folder is a plain process-wide text).
#pragma once

#include <QString>
#include <cstdint>

// The remembered folder; empty until the first snapshot dialog fills it.
QString& SnapshotFolder();

// The user's pictures folder followed by "/Vantory"; nothing is made.
QString DefaultSnapshotFolder();

// Makes SnapshotFolder() with its parents when it is the default folder and
// missing (at the first confirmed capture). The current directory is left
// as it is.
void MakeDefaultSnapshotFolder();

// 1 when files may be made in SnapshotFolder(), else 0.
int HasFolderWritePermission();

// Bytes free to this user on the file system that holds path; 0 when it
// cannot be asked.
uint64_t FreeDiskSpace(const QString& path);
