// Pieces of the tile-window benchmarks: a viewer with the OSD on that answers
// a 1080p H.264 stream for every channel, a channel of one small Kav file
// (a key frame, one metadata text a second) for a tile to show, and the main
// view's tile window with 16 such channels, 4 x 4 in 1920 x 1080.
#pragma once

#include "backup/CFileGroup.h"
#include "backup/CKavFile.h"
#include "platform/d3d9/D3D9Types.h"
#include "support/CKavWriter.h"
#include "support/CQuietViewer.h"
#include "playback/TileCount.h"

#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

// Every tile of the 4 x 4 layout shows a channel.
class CBenchViewer : public CQuietViewer {
public:
    CBenchViewer() { layout = 8; }
};

inline std::unique_ptr<CFileGroup> MakeBenchChannel(const QTemporaryDir& dir, int id, uint32_t start, int seconds)
{
    CKavWriter writer;
    writer.deviceName = "Recorder " + std::to_string(id);
    writer.channelTitle = "Camera " + std::to_string(id);
    writer.AddVideo(3, 1, 0, start, 0, 1920, 1080, std::vector<uint8_t>(64, 1));
    for (int s = 0; s <= seconds; ++s)
        writer.AddMetadata(1, start + s, "<content>Speed " + std::to_string(40 + s % 30) + " km/h</content>");
    writer.AddSegment(0, start, start + seconds + 1);
    const std::string path = dir.filePath(QStringLiteral("ch%1.kav").arg(id)).toStdString();
    auto file = std::make_unique<CKavFile>(path, "ch", id, 0);
    if (!writer.WriteFile(path) || file->Open() != 1)
        return nullptr;
    auto group = std::make_unique<CFileGroup>(id, id);
    group->AddFile(std::move(file));
    group->SetKeepAspect(0);
    return group;
}

// Display is CDisplay or a class derived from it.
template <typename Display>
class CBenchTileWindow {
public:
    static constexpr int kTiles = kTileCount;

    // False, with a message, when a channel could not be written.
    bool Open(uint32_t start, int seconds)
    {
        for (int k = 0; k < kTiles; ++k) {
            groups.push_back(MakeBenchChannel(dir, k + 1, start, seconds));
            if (!groups.back()) {
                std::fprintf(stderr, "could not write channel %d\n", k + 1);
                return false;
            }
        }
        parent.resize(1920, 1080);
        parent.show();
        display = std::make_unique<Display>(&viewer);
        display->Create(&parent);
        display->resize(1920, 1080);
        display->show();
        const RECT area{0, 0, 1920, 1080};
        display->CreateDisplayWindow(kTiles, &area, 8);
        for (int k = 0; k < kTiles; ++k)
            display->SetTileFileGroup(k, groups[k].get());
        return true;
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<CFileGroup>> groups;  // outlive the window
    CBenchViewer viewer;
    QWidget parent;
    std::unique_ptr<Display> display;
};
