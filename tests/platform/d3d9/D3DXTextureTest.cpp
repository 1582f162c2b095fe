// Textures from image files in memory, and the font faces the layer resolves.
#include "D3D9TestDevice.h"

#include "platform/d3d9/D3DXTexture.h"
#include "platform/d3d9/ID3DXFont.h"

#include <QBuffer>
#include <QFontInfo>
#include <QImage>

using D3DXTexture = D3D9TestDevice;

namespace {

// Builds small images with Qt, encodes them in memory and feeds the bytes to the texture loader,
// so that no image files are needed. The accepted cases compare the reported information, the
// texture format and chosen pixels; the refused ones also check that the output pointer is
// cleared. A further test creates fonts by face name and reads the family actually used from the
// draw log. Device and object counting come from the fixture.
QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// 85 x 58 (not a power of two): magenta frame, one semi-transparent pixel.
QImage Sample(QImage::Format format)
{
    QImage image(85, 58, format);
    image.fill(QColor(255, 0, 255));
    // The loops leave out the outermost rows and columns, so the magenta frame is one pixel wide:
    // (0, 0) is frame and (1, 1) is inside. The inside colour 10, 20, 30 reads back as 0xFF0A141E.
    for (int y = 1; y < 57; ++y)
        for (int x = 1; x < 84; ++x)
            image.setPixel(x, y, qRgb(10, 20, 30));
    // A format without alpha could not keep the 128, so the special pixel exists in the alpha
    // sample alone.
    if (image.hasAlphaChannel())
        image.setPixel(5, 5, qRgba(200, 100, 0, 128));
    return image;
}

}  // namespace

TEST_F(D3DXTexture, ImageKeepsItsOwnSizeAndFormatWithTheColourKeyHonoured)
{
    struct Case {
        const char* what;
        const char* fileFormat;
        QImage::Format imageFormat;
        D3DCOLOR colorKey;
        D3DXIMAGE_FILEFORMAT expectFile;
        D3DFORMAT expectInfo;
        D3DFORMAT expectTexture;
        uint32_t expectFrame;   // pixel (0, 0)
        uint32_t expectInside;  // pixel (1, 1)
    };
    // A colour key of 0 means no key. In the keyed case the frame matches the key and becomes 0,
    // fully transparent. The texture then needs an alpha channel and turns into A8R8G8B8, although
    // the file itself is still reported as X8R8G8B8.
    const Case cases[] = {
        {"bitmap", "BMP", QImage::Format_RGB32, 0, D3DXIFF_BMP, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0xFFFF00FFu,
         0xFF0A141Eu},
        {"bitmap keyed", "BMP", QImage::Format_RGB32, 0xFFFF00FFu, D3DXIFF_BMP, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 0,
         0xFF0A141Eu},
        {"png with alpha", "PNG", QImage::Format_ARGB32, 0, D3DXIFF_PNG, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8,
         0xFFFF00FFu, 0xFF0A141Eu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = Encode(Sample(c.imageFormat), c.fileFormat);
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bytes.constData(), uint32_t(bytes.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, 85u);
        EXPECT_EQ(info.Height, 58u);
        EXPECT_EQ(info.ImageFileFormat, c.expectFile);
        EXPECT_EQ(info.Format, c.expectInfo);

        IDirect3DTexture9* texture = nullptr;
        // The size is passed on from the info, and neither 85 nor 58 is a power of two. The checks
        // on the level description show that the loader does not round them up to 128 x 64.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, bytes.constData(), uint32_t(bytes.size()), info.Width,
                                                      info.Height, D3DX_DEFAULT, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, c.colorKey, nullptr, nullptr,
                                                      &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 85u);
        EXPECT_EQ(desc.Height, 58u);
        EXPECT_EQ(desc.Format, c.expectTexture);
        EXPECT_EQ(Pixel(texture->Level0(), 0, 0), c.expectFrame);
        EXPECT_EQ(Pixel(texture->Level0(), 1, 1), c.expectInside);
        if (c.imageFormat == QImage::Format_ARGB32) {
            // The top byte is alpha, and it must survive both the PNG encoding and the loader
            // unchanged.
            EXPECT_EQ(Pixel(texture->Level0(), 5, 5) >> 24, 128u) << "alpha kept";
        }
        texture->Release();
    }
}

TEST_F(D3DXTexture, UnreadableBytesAndOtherSizesAreRefused)
{
    const QByteArray bytes = Encode(Sample(QImage::Format_RGB32), "BMP");
    // A BMP starts with a 14-byte file header and then an info header of usually 40 bytes, so 40
    // bytes end inside the headers and the size fields alone must not be enough.
    const QByteArray cut = bytes.left(40);
    const char garbage[] = "not an image at all";
    D3DXIMAGE_INFO info;
    EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileInMemory(garbage, sizeof(garbage), &info)));
    EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileInMemory(cut.constData(), uint32_t(cut.size()), &info)));
    EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileInMemory(nullptr, 10, &info)));
    // The pointer starts with a value that is not null and is never followed. The null check after
    // the call can then pass only if the failing loader cleared it.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&info);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemoryEx(m_device, cut.constData(), uint32_t(cut.size()), 0, 0, 1, 0,
                                                           D3DFMT_FROM_FILE, 0, 0, 0, 0, nullptr, nullptr, &texture)));
    EXPECT_EQ(texture, nullptr);
    // The bytes are a valid 85 x 58 image, so the failure comes from the requested 128 x 64: the
    // loader does not rescale.
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemoryEx(m_device, bytes.constData(), uint32_t(bytes.size()), 128,
                                                           64, 1, 0, D3DFMT_FROM_FILE, 0, 0, 0, 0, nullptr, nullptr,
                                                           &texture)));
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileExA(m_device, "/nonexistent/228.bmp", 0, 0, 1, 0, D3DFMT_FROM_FILE, 0,
                                                    0, 0, 0, nullptr, nullptr, &texture)));
}

TEST_F(D3DXTexture, FontFacesResolveToInstalledFamiliesAndWeightEightIsRegular)
{
    struct Case {
        const char* face;
        int height;
        uint32_t weight;
        const char* logged;
    };
    // The logged text gives the family that stands in for the face and the height without its
    // sign. The lower-case entry shows that the face name is matched regardless of case, and the
    // height of 4 shows that tiny sizes are not raised.
    const Case cases[] = {
        {"Verdana", -10, 8, "font [DejaVu Sans 10] x"},
        {"verdana", -16, 8, "font [DejaVu Sans 16] x"},
        {"Courier New", -4, 8, "font [Liberation Mono 4] x"},
        {"Courier New", -14, 700, "font [Liberation Mono 14] x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        ID3DXFont* font = nullptr;
        ASSERT_EQ(D3DXCreateFontA(m_device, c.height, 0, c.weight, 1, 0, 0, 0, 0, 0, c.face, &font), D3D_OK);
        // The log is started afresh for each font, so exactly one entry is expected per round.
        CD3D9TestHooks::StartDrawLog();
        RECT area{0, 0, 40, 20};
        font->DrawTextA(nullptr, "x", -1, &area, DT_SINGLELINE, 0xFFFFFFFFu);
        EXPECT_EQ(CD3D9TestHooks::TakeDrawLog(), std::vector<std::string>{c.logged});
        // Bold begins at 600 here: the weight 8 must give a regular font and 700 a bold one.
        EXPECT_EQ(font->Font().bold(), c.weight >= 600);
        EXPECT_EQ(font->OnLostDevice(), D3D_OK);
        EXPECT_EQ(font->OnResetDevice(), D3D_OK);
        font->Release();
    }
}
