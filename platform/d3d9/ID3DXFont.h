// The D3DX font of the software layer: a QFont of the requested face, pixel
// height, weight and slant that measures (DT_CALCRECT) and draws UTF-8 text
// on the device's current render target with the DT_ alignment flags. Face
// names the program asks for map to installed families (Verdana: DejaVu Sans,
// Courier New: Liberation Mono). Holds a reference to its device. Fonts
// need a QGuiApplication to exist; drawing happens on QImage only, so any
// thread may draw. Each draw is logged.
#pragma once

#include "platform/d3d9/CD3DXObject.h"

#include <QFont>

class ID3DXSprite;

class ID3DXFont : public CD3DXObject {
public:
    // Answers the text height; with DT_CALCRECT only measures into rect.
    int DrawTextA(ID3DXSprite* sprite, const char* text, int count, RECT* rect, uint32_t format, D3DCOLOR color);

    ID3DXFont(IDirect3DDevice9* device, const QFont& font) : CD3DXObject(device), m_font(font) {}
    const QFont& Font() const { return m_font; }

private:
    ~ID3DXFont() override = default;

    QFont m_font;
};

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, int height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        int italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const char* faceName, ID3DXFont** font);
