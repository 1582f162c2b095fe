// Shared pieces of the tile-container tests: a recording fake of the viewer
// calls that also drives the container's selection as the controller does,
// and a fixture holding a created container on the real tile window.
#pragma once

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "ui/MessageRecorder.h"
#include "TileWindowSupport.h"
#include "ui/controls/CScrollButton.h"
#include "ui/tiles/CTileContainer.h"
#include "ui/tiles/ITileContainerViewer.h"

// Logs the container's calls as short texts in one list, so tests can compare both content and
// order, for instance "select 2 1" before "apply 16 0". Selections are passed back to the
// container, which closes the same loop the controller closes in the program.
class CRecordingTileViewer : public ITileContainerViewer {
public:
    CRecordingViewer owner;
    CTileContainer* container = nullptr;
    std::vector<std::string> calls;
    std::vector<std::vector<int32_t>> shownSets;
    std::vector<std::vector<int32_t>> idSets;

    IViewerCore* GetDisplayOwner() override { return &owner; }
    int32_t GetSelectedTile() const override
    {
        // The fake keeps no selection of its own, so it cannot disagree with the container; -1
        // stands for none.
        return container ? container->GetSelectedTile() : -1;
    }
    void SelectTile(int32_t tile, int32_t update) override
    {
        // Logged before forwarding, so whatever the selection sets off appears later in the list.
        calls.push_back("select " + std::to_string(tile) + " " + std::to_string(update));
        if (container)
            container->SelectTile(tile, update);
    }
    void ApplyTileChannels(const int32_t shown[], const int32_t ids[], uint32_t count,
                           LocalSeconds shownTime) override
    {
        calls.push_back("apply " + std::to_string(count) + " " + std::to_string(shownTime));
        // Copies count entries out of each array, so tests can look at them after the call has
        // ended.
        shownSets.emplace_back(shown, shown + count);
        idSets.emplace_back(ids, ids + count);
    }
    std::string workFolder = "/tmp/work";
    // Makes the picture copy a tile shows; null when unset.
    std::function<VideoPictureCopy(int32_t tile)> makePicture;
    std::string GetWorkFolder() const override { return workFolder; }
    VideoPictureCopy GetTilePicture(int32_t tile) override
    {
        // Logged even when the answer is null, which lets tests tell an unanswered request from
        // none at all.
        calls.push_back("picture " + std::to_string(tile));
        return makePicture ? makePicture(tile) : VideoPictureCopy();
    }
    // Hands over the log and leaves it empty. Called before an action, it discards earlier
    // entries; called after, it gives just what the action caused.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
};

class TileContainerFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 611;  // 600 of tiles and the 11-pixel strip
    static constexpr int kHeight = 400;

    void SetUp() override
    {
        // Reset here and in TearDown, so hooks left by one test do not reach the next.
        CD3D9TestHooks::Reset();
        m_parent.resize(kWidth + 40, kHeight + 40);
        m_parent.show();
        m_container = std::make_unique<CTileContainer>(&m_viewer, &m_parent);
        // From here on, selections made through the viewer come back into the container.
        m_viewer.container = m_container.get();
        m_container->resize(kWidth, kHeight);
        ASSERT_TRUE(m_container->Create(&m_parent));
        m_container->show();
        // The fonts become ready while events run, so the loop is pumped until all 14 are counted;
        // only then are the logs emptied.
        ASSERT_TRUE(
            PumpUntil([&] { return m_container->Display().Resources().FontCount() == 14; }));
        QCoreApplication::processEvents();
        m_viewer.Take();
        m_parent.Take();
    }
    void TearDown() override
    {
        // Destroyed first, while the parent window, the viewer and the groups it refers to still
        // exist.
        m_container.reset();
        CD3D9TestHooks::Reset();
    }

    // Channel id on a tile, written as a small Kav file.
    void Bind(int32_t tile, int32_t id)
    {
        // The vector keeps ownership and the container gets a raw pointer. Binding a tile again
        // adds a group and leaves the old one alive, so no pointer dangles.
        m_groups.push_back(MakeChannel(m_dir, id, ""));
        ASSERT_NE(m_groups.back(), nullptr);
        m_container->SetTileStream(m_groups.back().get(), tile);
    }

    std::vector<int> VisibleTiles() const
    {
        std::vector<int> tiles;
        for (int i = 0; i < 16; ++i)
            if (m_container->IsTileVisible(i))
                tiles.push_back(i);
        return tiles;
    }
    // The groups whose buttons are shown, or checked.
    std::vector<int> ShownButtons() const
    {
        return Buttons([](CScrollButton* b) { return b->isVisible(); });
    }
    std::vector<int> CheckedButtons() const
    {
        return Buttons([](CScrollButton* b) { return b->GetCheck(); });
    }
    template <typename Pred>
    std::vector<int> Buttons(Pred pred) const
    {
        std::vector<int> groups;
        // Groups count from 1, unlike tiles, which count from 0.
        for (int g = 1; g <= 16; ++g)
            if (pred(m_container->GroupButton(g)))
                groups.push_back(g);
        return groups;
    }
    void Press(int group)
    {
        QTest::mouseClick(m_container->GroupButton(group), Qt::LeftButton);
        // Lets events posted by the click run before the test looks at the result.
        QCoreApplication::processEvents();
    }

    MessageRecorder m_parent;
    CRecordingTileViewer m_viewer;
    QTemporaryDir m_dir;
    // Declared before m_container, so destruction in reverse order keeps the groups until the
    // container is gone.
    std::vector<std::unique_ptr<CFileGroup>> m_groups;  // outlive the container
    std::unique_ptr<CTileContainer> m_container;
};
