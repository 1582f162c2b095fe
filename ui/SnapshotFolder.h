// The folder snapshots are saved into, remembered for the rest of the run,
// and the questions asked about it: may it be written, how much room is left.
// GUI thread only (the folder is a plain process-wide text).
#pragma once

#include <QString>
#include <cstdint>

// The remembered folder; empty until the first snapshot dialog fills it.
QString& SnapshotFolder();

// The user's pictures folder followed by "/Vantory"; both are made when
// missing. The current directory is left as it is.
QString DefaultSnapshotFolder();

// 1 when files may be made in SnapshotFolder(), else 0.
int HasFolderWritePermission();

// Bytes free to this user on the file system that holds path; 0 when it
// cannot be asked.
uint64_t FreeDiskSpace(const QString& path);
