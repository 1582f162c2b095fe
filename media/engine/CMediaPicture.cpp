// The picture half of the engine port: drawing into the shared renderer, the
// stored last picture, the rectangle items and the destination rectangle.
#include <algorithm>
#include <cstring>
#include <new>

#include "media/engine/CD2DVideoRenderer.h"
#include "media/engine/CMedia.h"
#include "media/engine/CVidruneEngine.h"
#include "platform/core/DebugSink.h"
#include "platform/core/CAutoLock.h"

namespace {
constexpr size_t kErrorText = 128;
constexpr uint32_t kNoPictureColour = 0x1F1F1F;  // RGB(31, 31, 31)
}  // namespace

void CMedia::AttachRenderer()
{
    // Passes no place for a start-up result, unlike Draw. If this yields null, Draw asks for a
    // renderer again.
    m_pictureRenderer = CVidruneEngine::Instance().Renderers().Acquire(
        m_parentWindow, m_childWindow, m_portIndex, nullptr);
}

void CMedia::DropOsdItems()
{
    CAutoLock lock(m_osdLock);
    // Clearing the list also frees the rectangles, so the ids SetOsdRect gave out must not be
    // dereferenced after this.
    m_osdItems.clear();
}

void CMedia::DetachPicture()
{
    if (m_pictureRenderer)
        CVidruneEngine::Instance().Renderers().Release(m_pictureRenderer);
    // With the pointer null, the next Draw acquires a renderer afresh; the capacity goes to zero
    // together with the buffer it describes.
    m_pictureRenderer = nullptr;
    m_picture.reset();
    m_pictureCapacity = 0;
}

// Needs a renderer and is called with m_mediaLock held, so the order is m_mediaLock first, then
// m_osdLock. Taking them the other way round elsewhere could deadlock.
void CMedia::DrawItems()
{
    CAutoLock lock(m_osdLock);
    for (const auto& entry : m_osdItems)
        if (entry->type == OsdItem::kRectangle && entry->enabled &&
            entry->portIndex == m_portIndex) {
            const OsdRectItem& r = *entry->item;
            m_pictureRenderer->DrawRect(m_portIndex, r.x, r.y, r.width, r.height, r.penWidth,
                                        r.colour);
        }
}

int CMedia::Draw(const uint8_t* bytes, int count, int width, int height)
{
    if (!bytes || count < 1)
        return VIDRUNE_ERR_NO_PICTURE_DATA;
    if (width < 1 || height < 1)
        return VIDRUNE_ERR_BAD_SIZE;
    // One lock around the whole picture path: the zoom view draws from its
    // thread while the user-interface thread redraws the stored picture.
    CAutoLock lock(m_mediaLock);
    if (!m_pictureRenderer) {
        int started = VIDRUNE_OK;
        m_pictureRenderer = CVidruneEngine::Instance().Renderers().Acquire(
            m_parentWindow, m_childWindow, m_portIndex, &started);
        if (!m_pictureRenderer || started != VIDRUNE_OK)
            return VIDRUNE_ERR_NO_RENDERER;
    }
    const int format = m_pictureRenderer->GetPixelFormat();
    // The caller's rows are packed without gaps: 1920 pixels of four bytes make 7680 bytes a row,
    // so 1080 rows need a count of at least 8294400.
    const int64_t rowBytes = int64_t{width} * BytesPerPixel(format);
    // Height rows are read one after another from the caller's bytes.
    if (int64_t{count} < rowBytes * height)
        return VIDRUNE_ERR_NO_PICTURE_DATA;

    // Four bytes a pixel whatever the format, so the stored copy keeps its buffer when only the
    // format changes.
    const int64_t size = int64_t{width} * height * 4;
    if (!m_picture || width != m_pictureWidth || height != m_pictureHeight) {
        m_picture.reset();
        m_pictureCapacity = 0;
        // Cleared before the allocation, so that a failure below leaves no size behind that the
        // missing buffer does not have.
        m_pictureBytes = m_pictureWidth = m_pictureHeight = m_pictureFormat = 0;
        // The capacity is kept in an int: 23170 by 23170 still fits with 2147395600 bytes, 23171
        // by 23171 does not.
        if (size > INT32_MAX)
            return VIDRUNE_ERR_NO_PICTURE_BUFFER;
        m_picture.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
        if (!m_picture)
            return VIDRUNE_ERR_NO_PICTURE_BUFFER;
        m_pictureCapacity = static_cast<int>(size);
    }
    // A count larger than the picture needs is cut to the buffer, so surplus bytes cannot run past
    // its end.
    m_pictureBytes = std::min(count, m_pictureCapacity);
    std::memcpy(m_picture.get(), bytes, static_cast<size_t>(m_pictureBytes));

    int pitch = 0;
    if (auto* bits = static_cast<uint8_t*>(
            m_pictureRenderer->LockDecodeSurfaceBuffer(width, height, m_portIndex, &pitch))) {
        // Copied row by row because the surface has its own pitch: with rows of 5464 bytes and a
        // pitch of 5504, row 2 is read at 10928 but written at 11008.
        for (int y = 0; y < height; ++y)
            std::memcpy(bits + static_cast<size_t>(y) * static_cast<size_t>(pitch),
                        bytes + static_cast<size_t>(y) * static_cast<size_t>(rowBytes),
                        static_cast<size_t>(rowBytes));
        m_pictureRenderer->UnlockDecodeSurfaceBuffer(m_portIndex);
    }
    m_pictureWidth = width;
    m_pictureHeight = height;
    m_pictureFormat = format;
    // Set before drawing, so ShowLastVideo can show this picture again even if one of the draws
    // below fails.
    m_hasPicture = true;

    int result = m_pictureRenderer->DrawOffscreenImage(m_portIndex);
    if (result != VIDRUNE_OK) {
        platform::DebugPrintf(kErrorText, "[Vidrune3] Draw Offscreen Error! %d\n", result);
        return VIDRUNE_ERR_DRAW_FAILED;
    }
    // The rectangles go on after the picture, which would cover them, and before the front surface
    // is drawn.
    DrawItems();
    result = m_pictureRenderer->DrawFrontSurface(m_portIndex);
    if (result != VIDRUNE_OK) {
        platform::DebugPrintf(kErrorText, "[Vidrune3] Draw Front Error! %d\n", result);
        return VIDRUNE_ERR_DRAW_FAILED;
    }
    return VIDRUNE_OK;
}

void CMedia::ShowLastVideo()
{
    CAutoLock lock(m_mediaLock);
    if (!m_pictureRenderer)
        return;
    // Hands the stored copy to the renderer again before it is drawn. A failure is only logged,
    // and the steps below still run.
    int result = m_pictureRenderer->DrawDecodedImage(m_picture.get(), m_pictureBytes,
                                                     m_pictureWidth, m_pictureHeight, m_portIndex);
    if (result != VIDRUNE_OK)
        platform::DebugPrintf(kErrorText, "[Vidrune3] ShowLastVideo - DrawDecodedImage Error3 %d\n",
                              result);
    if (!m_hasPicture) {
        // Fill takes m_mediaLock again while it is held here, so the lock must let the same thread
        // in twice.
        Fill(kNoPictureColour);
        return;
    }
    result = m_pictureRenderer->DrawOffscreenImage(m_portIndex);
    if (result != VIDRUNE_OK) {
        platform::DebugPrintf(kErrorText,
                              "[Vidrune3] ShowLastVideo - DrawOffscreenImage Error %d\n", result);
        return;
    }
    DrawItems();
    result = m_pictureRenderer->DrawFrontSurface(m_portIndex);
    if (result != VIDRUNE_OK)
        platform::DebugPrintf(kErrorText, "[Vidrune3] ShowLastVideo - DrawFrontSurface Error %d\n",
                              result);
}

void CMedia::Fill(uint32_t colour)
{
    CAutoLock lock(m_mediaLock);
    if (!m_pictureRenderer)
        return;
    const int bytes = BytesPerPixel(m_pictureFormat);
    const int64_t pixels = int64_t{m_pictureWidth} * m_pictureHeight;
    // The pixels are overwritten only if the recorded size and format fit the buffer; the renderer
    // is filled below in either case.
    if (m_picture && bytes > 0 && pixels * bytes <= m_pictureCapacity) {
        const uint32_t value = FillValueFor(colour, m_pictureFormat);
        // Copies the first bytes of value as they lie in memory, so FillValueFor must put the
        // pixel there for formats narrower than four bytes.
        for (int64_t i = 0; i < pixels; ++i)
            std::memcpy(m_picture.get() + i * bytes, &value, static_cast<size_t>(bytes));
    }
    // The buffer and its capacity stay, but with the width at zero the next Draw finds another
    // size and makes a new buffer.
    m_pictureBytes = m_pictureWidth = m_pictureHeight = m_pictureFormat = 0;
    m_pictureRenderer->Fill(colour, m_portIndex);
}

int CMedia::DrawImageRegion(const QImage* bitmap, int anchor, int x, int y, int width, int height,
                            int sourceLeft, int sourceTop, int sourceRight, int sourceBottom,
                            uint32_t fillColour)
{
    CAutoLock lock(m_mediaLock);
    // Unlike Draw, this does not acquire a renderer; the port must already have one.
    if (!m_pictureRenderer)
        return VIDRUNE_ERR_PORT_NO_RENDERER;
    return m_pictureRenderer->DrawImage(bitmap, anchor, x, y, width, height, sourceLeft, sourceTop,
                                        sourceRight, sourceBottom, fillColour, m_portIndex);
}

// A null id adds a rectangle and returns its id; any other id changes that rectangle in place.
// Null comes back for an unknown id or when memory runs out.
OsdRectItem* CMedia::SetOsdRect(OsdRectItem* id, int x, int y, int width, int height,
                                uint32_t colour, int penWidth, int enabled)
{
    CAutoLock lock(m_osdLock);
    if (id) {
        for (const auto& entry : m_osdItems)
            if (entry->item.get() == id) {
                entry->enabled = enabled;
                entry->portIndex = m_portIndex;
                *entry->item = OsdRectItem{x, y, width, height, colour, penWidth};
                return id;
            }
        return nullptr;
    }
    auto entry = std::unique_ptr<OsdItem>(new (std::nothrow) OsdItem);
    if (!entry)
        return nullptr;
    entry->item.reset(new (std::nothrow) OsdRectItem{x, y, width, height, colour, penWidth});
    if (!entry->item)
        return nullptr;
    entry->enabled = enabled;
    entry->portIndex = m_portIndex;
    // Taken before the move. The rectangle lives on the heap and stays at this address when the
    // list grows, so it can serve as the id; the list keeps ownership.
    OsdRectItem* newId = entry->item.get();
    m_osdItems.push_back(std::move(entry));
    return newId;
}

void CMedia::SetDestRect(int left, int top, int right, int bottom)
{
    CAutoLock lock(m_mediaLock);
    // An unchanged rectangle does not reach the renderer, so repeated calls are cheap.
    if (left == m_destLeft && top == m_destTop && right == m_destRight && bottom == m_destBottom)
        return;
    m_destLeft = left;
    m_destTop = top;
    m_destRight = right;
    m_destBottom = bottom;
    if (m_pictureRenderer)
        m_pictureRenderer->SetDestRect(left, top, right, bottom, m_portIndex);
}

CD2DVideoRenderer* CMedia::PictureRenderer()
{
    CAutoLock lock(m_mediaLock);
    // The lock covers only the reading of the pointer. The caller borrows the renderer, and
    // DetachPicture may release it afterwards.
    return m_pictureRenderer;
}

size_t CMedia::OsdItemCount()
{
    CAutoLock lock(m_osdLock);
    // Counts disabled rectangles too.
    return m_osdItems.size();
}
