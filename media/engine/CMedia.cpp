#include "media/engine/CMedia.h"

#include "playback/CAutoLock.h"

CMedia::CMedia(void* childWindow, void* parentWindow, PortIndex portIndex)
    : m_childWindow(childWindow), m_parentWindow(parentWindow), m_portIndex(portIndex)
{
}

CMedia::~CMedia()
{
    CAutoLock lock(m_mediaLock);
    DropDecoder();
    // Release joins the renderer's feeder, which needs no lock of the port.
    if (CDSAudioRenderer* renderer = m_soundRenderer.exchange(nullptr)) {
        renderer->Release();
        delete renderer;
    }
}
