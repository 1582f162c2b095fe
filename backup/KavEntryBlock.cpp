#include "backup/KavEntryBlock.h"

#include <algorithm>
#include <new>

#include "backup/KavCoding.h"

namespace {
// The entries of the block at the stream's position that fit before limit;
// the stream then stands at the first. 0 when none or unreadable.
size_t EntryCount(CFileStream& stream, int64_t limit)
{
    const int64_t position = stream.Tell();
    uint8_t head[5];
    if (position < 0 || !stream.ReadExact(head, sizeof head))
        return 0;
    const int64_t room = std::max<int64_t>(limit - (position + 5), 0);
    const int64_t count = std::min<int64_t>(kav::DecodeMarker(head) / kEntryBlockEntrySize,
                                            room / kEntryBlockEntrySize);
    return count > 0 ? size_t(count) : 0;
}

bool CopyEntries(CFileStream& stream, size_t count, std::vector<uint8_t>* raw)
{
    try {
        raw->resize(count * kEntryBlockEntrySize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!stream.ReadExact(raw->data(), raw->size())) {
        raw->clear();
        return false;
    }
    return true;
}
}  // namespace

bool ReadEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* raw)
{
    raw->clear();
    const size_t count = EntryCount(stream, limit);
    return count > 0 && CopyEntries(stream, count, raw);
}

const uint8_t* ViewEntryBlock(CFileStream& stream, int64_t limit, std::vector<uint8_t>* scratch,
                              size_t* count)
{
    *count = EntryCount(stream, limit);
    if (*count == 0)
        return nullptr;
    const uint8_t* at = stream.ReadView(*count * kEntryBlockEntrySize);
    // Larger than the stream's buffer: read into scratch.
    if (!at && CopyEntries(stream, *count, scratch))
        at = scratch->data();
    if (!at)
        *count = 0;
    return at;
}
