/*
 * Stands in for the viewer's user interface in tests: each command is written to a call log as
 * text, "Name:arg,arg", and the tile container keeps just enough state to answer the controller's
 * questions. Logging a command through Add also checks that it came on the thread that started the
 * program, and the tile queries make the same check without logging. Calls from other threads are
 * gathered in one list shared by the whole program, guarded by its own mutex, which a test takes
 * and compares at its end.
 */
#include "ViewerFakes.h"

#include <cstdio>
#include <utility>

#include "backup/CFileGroup.h"

namespace {

// Static initialisation runs on the thread that starts the test program.
const std::thread::id kGuiThread = std::this_thread::get_id();
std::mutex g_offGuiMutex;
std::vector<std::string> g_offGui;

}  // namespace

// Notes a wrong thread instead of failing on the spot, so a worker's call runs on undisturbed and
// the test sees its name later.
void ExpectGuiThread(const std::string& call)
{
    if (std::this_thread::get_id() == kGuiThread)
        return;
    std::lock_guard<std::mutex> lock(g_offGuiMutex);
    g_offGui.push_back(call);
}

// Hands the list over and leaves it empty, so calls from one test don't count against the next.
std::vector<std::string> TakeOffGuiCalls()
{
    std::lock_guard<std::mutex> lock(g_offGuiMutex);
    return std::exchange(g_offGui, {});
}

void CCallLog::Add(const std::string& call)
{
    // The check has released its mutex before the log's own is taken, so the two are never held
    // together.
    ExpectGuiThread(call);
    AddAnyThread(call);
}

void CCallLog::AddAnyThread(const std::string& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
}

std::vector<std::string> CCallLog::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> CCallLog::Named(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    // The whole name before the colon must match: "SelectTile:3,1" is found by "SelectTile" but
    // not by "Select". A call without a colon is compared entire.
    for (const std::string& call : m_calls)
        if (call.substr(0, call.find(':')) == name)
            out.push_back(call);
    return out;
}

void CCallLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

std::string Args(std::initializer_list<long long> values)
{
    std::string out;
    // A comma goes in once something is written: {3, 1} gives "3,1", an empty list "".
    for (long long v : values)
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

void CFakeMainDialog::SetZoomRect(double x, double y, double w, double h, int32_t percent)
{
    char text[128];
    // %g drops trailing zeros, so expected texts read "0.25" and "1", not "0.250000".
    std::snprintf(text, sizeof(text), "SetZoomRect:%g,%g,%g,%g,%d", x, y, w, h, percent);
    log.Add(text);
}

CFakeTileContainer::CFakeTileContainer() = default;

void CFakeTileContainer::SetTileStream(CFileGroup* group, int32_t tile)
{
    // A null group is logged as -1 and empties the slot. A tile outside 0 to 15 is logged but
    // stored nowhere.
    log.Add("SetTileStream:" + Args({group ? group->GetId() : -1, tile}));
    if (tile >= 0 && tile < 16)
        groups[size_t(tile)] = group;
}

void CFakeTileContainer::SelectTile(int32_t tile, int32_t update)
{
    log.Add("SelectTile:" + Args({tile, update}));
    // A tile out of range clears the selection, whereas ShowSingleTile keeps the old one.
    selected = tile >= 0 && tile < 16 ? tile : -1;
}

int32_t CFakeTileContainer::GetTileChannel(int32_t tile) const
{
    ExpectGuiThread("GetTileChannel");
    // The id is read from the stored group at each query, so a group must outlive its place in a
    // tile.
    return tile >= 0 && tile < 16 && groups[size_t(tile)] ? groups[size_t(tile)]->GetId() : -1;
}

int32_t CFakeTileContainer::HasTileStream(int32_t tile) const
{
    // An off-thread call here is listed under "GetTileChannel".
    return GetTileChannel(tile) >= 0 ? 1 : 0;
}

int32_t CFakeTileContainer::TilesOfLayout(int32_t id)
{
    // Layout ids are not tile counts: id 16 has 6 tiles, so tile 5 is visible and tile 6 is not.
    switch (id) {
    case 0: return 1;
    case 1: return 4;
    case 16: return 6;
    case 5: return 9;
    case 6: return 12;
    default: return 16;
    }
}

int32_t CFakeTileContainer::IsTileVisible(int32_t tile) const
{
    ExpectGuiThread("IsTileVisible");
    return tile >= 0 && tile < TilesOfLayout(layout) ? 1 : 0;
}

void CFakeTileContainer::SetLayout(int32_t id, int32_t update)
{
    log.Add("SetLayout:" + Args({id, update}));
    layout = id;
}

void CFakeTileContainer::ShowSingleTile(int32_t tile)
{
    log.Add("ShowSingleTile:" + Args({tile}));
    layout = 0;
    selected = tile >= 0 && tile < 16 ? tile : selected;
}

void CFakeTileContainer::ClearTileStream(int32_t tile)
{
    log.Add("ClearTileStream:" + Args({tile}));
    if (tile >= 0 && tile < 16)
        groups[size_t(tile)] = nullptr;
}

void CFakeTileContainer::SetZoomRect(double x, double y, double w, double h, int32_t percent)
{
    char text[128];
    std::snprintf(text, sizeof(text), "SetZoomRect:%g,%g,%g,%g,%d", x, y, w, h, percent);
    log.Add(text);
}

void CFakeTileContainer::GetZoomRect(double* x, double* y, double* w, double* h,
                                     int32_t* percent) const
{
    ExpectGuiThread("GetZoomRect");
    // With no tile selected the outputs stay untouched, so the caller must set them beforehand.
    if (selected < 0)
        return;
    *x = 0.25;
    *y = 0.25;
    *w = 0.5;
    *h = 0.5;
    *percent = 400;
}

std::string CEnglishStrings::GetText(int32_t id)
{
    switch (id) {
    case 102: return "Vantory";
    case 106: return "Watermark";
    case 121: return "%s channel video is a forged image.";
    case 152: return "Invalid password. \r\nPlease enter a valid password.";
    case 165: return "The Kav files don't found.";
    case 173: return "In Progress";
    case 115:
        return "All visible tiles are in use.\r\nThe desired camera/video will be added to the currently "
               "selected tile.\r\nClick OK to continue, or click Cancel.";
    case 180: return "Failed to call the image. (Insufficient resource)";
    default: return "";
    }
}
