// What the read-ahead thread needs from the play control: its stream map.
// The map is changed only by commands, which pause the buffer manager first,
// so the buffer manager walks it without the map lock.
#pragma once

#include <cstdint>
#include <map>

class CKavPlayData;

using StreamMap = std::map<int32_t, CKavPlayData*>;

class IKavPlayControl {
public:
    virtual ~IKavPlayControl() = default;
    virtual const StreamMap& GetStreamMap() const = 0;
};
