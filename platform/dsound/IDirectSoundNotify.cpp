/*
 * Passes notification positions on to a sound buffer, which it keeps referenced for its own
 * lifetime.
 */
#include "platform/dsound/IDirectSoundNotify.h"

#include <vector>

#include "platform/dsound/IDirectSoundBuffer.h"

IDirectSoundNotify::IDirectSoundNotify(IDirectSoundBuffer* buffer) : m_buffer(buffer)
{
    m_buffer->AddRef();
}

IDirectSoundNotify::~IDirectSoundNotify()
{
    m_buffer->Release();
}

HRESULT IDirectSoundNotify::SetNotificationPositions(DWORD count,
                                                     const DSBPOSITIONNOTIFY* positions)
{
    if (count > 0 && !positions)
        return DSERR_INVALIDPARAM;
    // The caller's array is copied, so it need not outlive the call; a count of 0 passes an empty
    // list.
    return m_buffer->SetNotifications(std::vector<DSBPOSITIONNOTIFY>(positions, positions + count));
}
