// Hands out the indices of ports and decoders: 1 first, then one more per
// object, staying at 90 once there. Indices are never reused. Not locked: the
// owner calls it under the lock of the list the object joins.
#pragma once

#include "media/engine/VidruneTypes.h"

class CIndexCounter {
public:
    static constexpr PortIndex kLast = 90;

    PortIndex Next()
    {
        const PortIndex index = m_next;
        if (m_next < kLast)
            ++m_next;
        return index;
    }

private:
    PortIndex m_next = 1;
};
