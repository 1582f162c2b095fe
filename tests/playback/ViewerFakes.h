// Recording fakes of the viewer controller's user-interface neighbours: the
// main dialog, camera list, tile container, playback bar with its time line,
// the dialog runner with scripted answers and an English string table.
// Calls are kept as "name:arguments" lines under one mutex per fake, so the
// calls that workers make (posting, zoom pictures, dewarp view) are safe.
// Every other call, queries included, must come from the thread that started
// the test program (the user-interface thread); others are collected in
// OffGuiCalls, which the tests check.
#pragma once

#include <ostream>

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "PipelineFakes.h"
#include "viewer/ICameraList.h"
#include "viewer/IMainDialog.h"
#include "viewer/IPlaybackBar.h"
#include "viewer/IStringTable.h"
#include "viewer/ITileContainer.h"
#include "viewer/ITimeline.h"
#include "support/CFakeDialogs.h"

// Records a user-interface-only call made on another thread.
void ExpectGuiThread(const std::string& call);
// The calls ExpectGuiThread saw off the user-interface thread, cleared.
std::vector<std::string> TakeOffGuiCalls();

// Ordered record of the calls made to one fake. Tests compare whole lists and exact texts such as
// "SelectRow:16", so changing the format of an entry breaks them.
class CCallLog {
public:
    // A user-interface-only call.
    void Add(const std::string& call);
    // A call that any thread may make.
    void AddAnyThread(const std::string& call);
    // Returns a copy, so the caller can walk it while a worker adds another call.
    std::vector<std::string> Calls();
    // Calls whose name (the text before ':') is name.
    std::vector<std::string> Named(const std::string& name);
    // Arguments play no part: "SelectRow:0" and "SelectRow:5" count as two calls of SelectRow.
    size_t Count(const std::string& name) { return Named(name).size(); }
    // Empties only the list of calls. Values that a fake keeps beside its log, such as a layout or
    // spans, stay as they are.
    void Clear();

private:
    // Guards m_calls. It is not recursive, so a method that holds it must not call another one
    // that locks it.
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Joins the values with commas, so {t, 0} becomes "t,0". The long long list takes int32_t and
// int64_t arguments together without a narrowing error.
std::string Args(std::initializer_list<long long> values);

class CFakeMainDialog : public IMainDialog {
public:
    CCallLog log;
    // Set by a test before the load; IsCdDrive hands it to the controller.
    int32_t cdDrive = 0;
    // Written by EnableZoomPanel and read back by IsZoomPanelEnabled, so the controller sees the
    // state it set last.
    int32_t zoomPanelEnabled = 0;

    // The fake's own address stands in for the window handle, which lets a test check that the
    // controller passes on exactly this object. The method is const, hence the cast.
    void* GetWindow() const override { return const_cast<CFakeMainDialog*>(this); }
    int32_t IsCdDrive() const override
    {
        // Queries check the thread but leave no line in the log, so lists of calls compared in
        // full do not depend on how often the controller asks.
        ExpectGuiThread("IsCdDrive");
        return cdDrive;
    }
    void RestrictToQuadSplit() override { log.Add("RestrictToQuadSplit"); }
    void SetSplitMode(int32_t tiles) override { log.Add("SetSplitMode:" + Args({tiles})); }
    void EnableZoomButton(int32_t on) override { log.Add("EnableZoomButton:" + Args({on})); }
    void RequestClose() override { log.Add("RequestClose"); }
    void SetDewarpLens(int32_t v) override { log.Add("SetDewarpLens:" + Args({v})); }
    void SetDewarpMount(int32_t v) override { log.Add("SetDewarpMount:" + Args({v})); }
    // Workers may make this call, so it must not go through Add, which is for user-interface
    // calls.
    void SetDewarpView(int32_t v) override { log.AddAnyThread("SetDewarpView:" + Args({v})); }
    void SetRatioMode(int32_t keep, int32_t enabled) override
    {
        log.Add("SetRatioMode:" + Args({keep, enabled}));
    }
    int32_t IsZoomPanelEnabled() const override
    {
        ExpectGuiThread("IsZoomPanelEnabled");
        return zoomPanelEnabled;
    }
    void EnableZoomPanel(int32_t on) override
    {
        zoomPanelEnabled = on;
        log.Add("EnableZoomPanel:" + Args({on}));
    }
    void DrawZoomPicture(const VideoPicture* picture) override
    {
        // A null picture is a valid argument and is told apart as "none"; nothing of the picture
        // itself is kept.
        log.Add(std::string("DrawZoomPicture:") + (picture ? "picture" : "none"));
    }
    void SetZoomRect(double x, double y, double w, double h, int32_t percent) override;
    void PushZoomPicture(const VideoPicture&, int32_t changed) override
    {
        // Only the flag is recorded. The picture is passed by reference and no pointer to it is
        // held after the call.
        log.AddAnyThread("PushZoomPicture:" + Args({changed}));
    }
    void ResetWatermarkButton() override { log.Add("ResetWatermarkButton"); }
    void ShowForgedWatermark() override { log.Add("ShowForgedWatermark"); }
    void EnableSoundControls(int32_t on) override { log.Add("EnableSoundControls:" + Args({on})); }
};

class CFakeCameraList : public ICameraList {
public:
    CCallLog log;

    void SetGpsAvailable(int32_t on) override { log.Add("SetGpsAvailable:" + Args({on})); }
    void AddCamera(const std::string& title, int32_t id) override
    {
        // The title goes in as it is, without escaping, so a comma in it looks like the one before
        // the id.
        log.Add("AddCamera:" + title + "," + std::to_string(id));
    }
    void MarkChannelShown(int32_t id) override { log.Add("MarkChannelShown:" + Args({id})); }
    void MarkChannelHidden(int32_t id) override { log.Add("MarkChannelHidden:" + Args({id})); }
    void SelectChannel(int32_t id) override { log.Add("SelectChannel:" + Args({id})); }
    void ClearPolyline() override { log.Add("ClearPolyline"); }
    void ParseGpsSentence(uint32_t second, const TIME_ZONE_INFORMATION&, std::string format,
                          std::string content) override
    {
        // Built by hand because Args takes numbers only. The time zone is left out of the entry,
        // which reads second, format, content.
        log.AddAnyThread("ParseGpsSentence:" + std::to_string(second) + "," + format + "," + content);
    }
};

// Sixteen tiles; the visible ones are those of the layout's first page.
class CFakeTileContainer : public ITileContainer {
public:
    CFakeTileContainer();

    CCallLog log;
    // Lives inside the container, so the pointer from GetTileDisplay is valid only as long as the
    // container is.
    CFakeTileDisplay display;
    std::array<CFileGroup*, 16> groups{};
    // Starts at -1, which is outside the tile numbers 0 to 15.
    int32_t selected = -1;
    // A layout id, not a number of tiles: the load test expects id 16 for a split into 6.
    int32_t layout = 0;
    int32_t brightness = 0, contrast = 0;

    ITileDisplay* GetTileDisplay() override { return &display; }
    void SetTileStream(CFileGroup* group, int32_t tile) override;
    int32_t GetSelectedTile() const override
    {
        ExpectGuiThread("GetSelectedTile");
        return selected;
    }
    void SelectTile(int32_t tile, int32_t update) override;
    int32_t GetTileChannel(int32_t tile) const override;
    int32_t HasTileStream(int32_t tile) const override;
    int32_t IsTileVisible(int32_t tile) const override;
    int32_t GetLayout() const override
    {
        ExpectGuiThread("GetLayout");
        return layout;
    }
    void SetLayout(int32_t id, int32_t update) override;
    void ShowSingleTile(int32_t tile) override;
    void ShowTileGroup(int32_t tile) override { log.Add("ShowTileGroup:" + Args({tile})); }
    void ClearTileStream(int32_t tile) override;
    void Capture() override { log.Add("Capture"); }
    void Print() override { log.Add("Print"); }
    int32_t GetBrightness() const override
    {
        ExpectGuiThread("GetBrightness");
        return brightness;
    }
    void SetBrightness(int32_t v) override
    {
        // Logged and then stored, so a later GetBrightness returns what the controller set.
        log.Add("SetBrightness:" + Args({v}));
        brightness = v;
    }
    int32_t GetContrast() const override
    {
        ExpectGuiThread("GetContrast");
        return contrast;
    }
    void SetContrast(int32_t v) override
    {
        log.Add("SetContrast:" + Args({v}));
        contrast = v;
    }
    void GetZoomRect(double* x, double* y, double* w, double* h, int32_t* percent) const override;
    void SetZoomRect(double x, double y, double w, double h, int32_t percent) override;
    void ResetZoomRects() override { log.Add("ResetZoomRects"); }
    void DestroyDisplay() override { log.Add("DestroyDisplay"); }
    void StopDisplayTimer() override { log.Add("StopDisplayTimer"); }
    void StartDisplayTimer() override { log.Add("StartDisplayTimer"); }
    void FlashTile(int32_t tile) override { log.Add("FlashTile:" + Args({tile})); }
    static int32_t TilesOfLayout(int32_t id);
};

// One entry of the time line. AddSegment and SetDstRange both store this form, and tests build it
// with braces, so the order of the fields matters.
struct SpanRecord {
    int32_t row, type;
    int64_t begin, end;
    int32_t extra;
    // Compares all five fields, which lets tests compare whole vectors of spans at once.
    bool operator==(const SpanRecord&) const = default;
};

// Lets GoogleTest print a span that differs in readable form. It is inline because several test
// files may include this header.
inline std::ostream& operator<<(std::ostream& os, const SpanRecord& s)
{
    return os << "{row " << s.row << ", type " << s.type << ", " << s.begin << "-" << s.end << ", extra " << s.extra
              << "}";
}

// Segments, marks and the speed text are kept outside the log. The log then holds only row and
// position calls, and clearing it does not lose the spans.
class CFakeTimeline : public ITimeline {
public:
    CCallLog log;
    std::vector<SpanRecord> spans;
    std::vector<SpanRecord> dstRanges;
    // Starts as a word rather than empty, so a test can tell "never set" from "set to an empty
    // text".
    std::string speedText = "unset";

    void SetRowCount(int32_t rows) override { log.Add("SetRowCount:" + Args({rows})); }
    void AddSegment(int32_t row, int32_t type, int64_t begin, int64_t end, int32_t extra) override
    {
        spans.push_back({row, type, begin, end, extra});
    }
    void SetDstRange(int32_t row, int64_t begin, int64_t end) override
    {
        // Type and extra have no meaning for a mark and are stored as 0; the expected marks in the
        // tests carry the same zeros.
        dstRanges.push_back({row, 0, begin, end, 0});
    }
    void SetCurrentTime(int64_t t, int32_t page) override
    {
        log.Add("SetCurrentTime:" + Args({t, page}));
    }
    void UpdateRowRanges() override { log.Add("UpdateRowRanges"); }
    void SelectRow(int32_t row) override { log.Add("SelectRow:" + Args({row})); }
    void SetTopRow(int32_t row) override { log.Add("SetTopRow:" + Args({row})); }
    void SetSpeedText(const std::string& text) override { speedText = text; }
};

class CFakePlaybackBar : public IPlaybackBar {
public:
    CCallLog log;
    CFakeTimeline timeline;
    // Atomic because posting may happen on a worker; PostPause only counts and writes no log line.
    std::atomic<int32_t> pauses{0};

    ITimeline* GetTimeline() override { return &timeline; }
    void ResetButtons() override { log.Add("ResetButtons"); }
    void OnStop() override { log.Add("OnStop"); }
    void SetPlayButtons(int32_t fast) override { log.Add("SetPlayButtons:" + Args({fast})); }
    void SetTimelineTime(int64_t t) override { log.Add("SetTimelineTime:" + Args({t})); }
    void PostPause() override { ++pauses; }
    void PostForgedNotice(int32_t id) override { log.AddAnyThread("PostForgedNotice:" + Args({id})); }
};

// The English texts the controller shows.
class CEnglishStrings : public IStringTable {
public:
    // Counts the selections so that a test can check that the language was chosen for a message.
    int32_t languageSelections = 0;

    void SelectUiLanguage() override { ++languageSelections; }
    std::string GetText(int32_t id) override;
};

// The whole user interface as fakes.
struct ViewerFakes {
    // The fakes are held by value, and the mutexes in them make the struct neither copyable nor
    // movable. Addresses handed to the controller therefore stay valid for as long as the struct
    // lives, and the controller must not use them longer.
    CFakeMainDialog main;
    CFakeCameraList cameras;
    CFakeTileContainer tiles;
    CFakePlaybackBar bar;
    CFakeDialogs dialogs;
    CEnglishStrings strings;
};
