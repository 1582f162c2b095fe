// The notification interface of a secondary buffer: the positions whose
// passing signals an event. Holds a reference to its buffer. Threads: any.
#pragma once

#include "platform/dsound/IUnknown.h"

class IDirectSoundBuffer;

class IDirectSoundNotify : public IUnknown {
public:
    explicit IDirectSoundNotify(IDirectSoundBuffer* buffer);

    // Refused while the buffer plays, or for an offset outside the buffer.
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);

private:
    ~IDirectSoundNotify() override;

    IDirectSoundBuffer* m_buffer;
};
