#include "media/engine/CMedia.h"

#include "platform/core/CAutoLock.h"

CMedia::CMedia(void* childWindow, void* parentWindow, PortIndex portIndex)
    : m_childWindow(childWindow), m_parentWindow(parentWindow), m_portIndex(portIndex)
{
    // Every port takes its parent's picture renderer now (the audio port's
    // too); whether it started shows on the first draw.
    AttachRenderer();
}

CMedia::~CMedia()
{
    DropOsdItems();
    CAutoLock lock(m_mediaLock);
    DetachPicture();
    DropDecoder();
    // Release joins the renderer's feeder, which needs no lock of the port.
    if (CDSAudioRenderer* renderer = m_soundRenderer.exchange(nullptr)) {
        renderer->Release();
        delete renderer;
    }
}
