// The on-screen display of one video tile of the main view: title top left,
// date and time top right, stream information under the title, two metadata
// lines bottom right, and a centred icon for a tile without channel (the
// product banner) or a channel without video now (the no-data icon). Draws
// with the tile window's resource manager (sprite, fonts 0-13, textures 0-1).
// Owns its texts; the display, the viewer and the target surface are the
// tile window's.
//
// Threads: the setters run on the GUI thread (the tile window's tick), Render
// on the renderer thread inside the resource manager's lock. The panel's own
// mutex guards every text and the calendar, so a pass never sees a text half
// replaced. The viewer's OSD flag is read without a lock.
#pragma once

#include "display/CDX3DPannel.h"
#include "display/ITileGroups.h"

#include <ctime>
#include <mutex>
#include <string>

class IViewerCore;
class IDirect3DSurface9;
class ID3DXFont;

class CCustomOsd : public DX3DUTIL::CDX3DPannel {
public:
    CCustomOsd(DX3DUTIL::CDX3DResourceManager* resources, void* window, int32_t tile, ITileGroups* owner,
               IViewerCore* viewer);

    void SetTileIndex(int32_t tile);
    void SetDisplay(ITileGroups* display);
    void SetTargetSurface(IDirect3DSurface9* surface);
    // Texts are UTF-8.
    void SetTitle(const std::string& title);
    void SetDateTime(const std::tm& calendar);
    void SetInfoLine(const std::string& info);
    void SetFreeText(const std::string& text);
    // The page label (drawn above) and the page text (drawn below).
    void SetMetaLines(const std::string& label, const std::string& text);

    void Update(float time) override { Render(time); }
    int HandleMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        return CDX3DPannel::HandleMessage(window, message, wParam, lParam);
    }
    void Render(float time);

    std::string Title();
    std::string InfoLine();
    std::string FreeText();
    std::string MetaLine1();
    std::string MetaLine2();
    std::tm DateTime();

    // The title as drawn in a panel of this width: cut to what fits in half
    // of it, on character boundaries. averageWidth 0 gives "...".
    static std::string CutTitle(const std::string& title, int32_t measuredWidth, int32_t panelWidth);

private:
    // The registered font of the title, time and info line by tile width, and
    // how far those texts keep from the tile's sides and top.
    struct SizeClass {
        int font;
        int32_t margin;
    };
    static SizeClass ClassOf(int32_t width);
    bool OsdOn() const;
    RECT TopBand() const;
    // The width the title, and the date and time, may each take: half the band.
    int32_t HalfTextWidth() const;
    void DrawTitle();
    void DrawInfoLine();
    void DrawMetaLines();
    void DrawTileState();
    void DrawDateTime();
    void Fill(const RECT& rect);
    // Black one pixel down-right, then white in place.
    void DrawShadowed(ID3DXFont* font, const std::string& text, const RECT& rect, uint32_t format);
    ID3DXFont* Font(int index);

    std::mutex m_textLock;
    IDirect3DSurface9* m_target = nullptr;
    std::string m_freeText;
    std::string m_meta1;
    std::string m_meta2;
    int32_t m_tile = -1;
    ITileGroups* m_display = nullptr;
    std::string m_title;
    std::tm m_calendar{};
    std::string m_info;
    IViewerCore* m_viewer;
};
