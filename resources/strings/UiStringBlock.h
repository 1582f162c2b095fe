// One language block of the interface string table: a language id and its
// texts by number, in UTF-8, sorted by number. The blocks are constant data
// defined one per file; nothing here is written after start, so any thread
// may read them.
#pragma once

#include <cstddef>

struct UiStringEntry {
    int number;
    const char* text;
};

struct UiStringBlock {
    int languageId;
    const UiStringEntry* entries;
    std::size_t count;
};

// The fourteen blocks, in ascending language id.
extern const UiStringBlock kUiBlockCzech;
extern const UiStringBlock kUiBlockDanish;
extern const UiStringBlock kUiBlockGerman;
extern const UiStringBlock kUiBlockFrench;
extern const UiStringBlock kUiBlockItalian;
extern const UiStringBlock kUiBlockJapanese;
extern const UiStringBlock kUiBlockKorean;
extern const UiStringBlock kUiBlockDutch;
extern const UiStringBlock kUiBlockPolish;
extern const UiStringBlock kUiBlockTurkish;
extern const UiStringBlock kUiBlockEnglish;
extern const UiStringBlock kUiBlockPortuguese;
extern const UiStringBlock kUiBlockChinese;
extern const UiStringBlock kUiBlockSpanish;

#define VANTORY_UI_BLOCK(name, id, table) \
    const UiStringBlock name = {id, table, sizeof(table) / sizeof(table[0])}
