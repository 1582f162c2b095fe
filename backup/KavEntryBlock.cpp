#include "backup/KavEntryBlock.h"

#include <algorithm>
#include <new>

#include "backup/KavCoding.h"

bool ReadEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* raw)
{
    raw->clear();
    const int64_t position = stream.Tell();
    uint8_t head[5];
    if (position < 0 || !stream.ReadExact(head, sizeof head))
        return false;
    const int64_t room = std::max<int64_t>(limit - (position + 5), 0);
    const int64_t count = std::min<int64_t>(kav::DecodeMarker(head) / kEntryBlockEntrySize,
                                            room / kEntryBlockEntrySize);
    if (count <= 0)
        return false;
    try {
        raw->resize(size_t(count) * kEntryBlockEntrySize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!stream.ReadExact(raw->data(), raw->size())) {
        raw->clear();
        return false;
    }
    return true;
}
