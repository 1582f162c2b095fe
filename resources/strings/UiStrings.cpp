/*
 * Finds a text by number in two steps: a language id picks a block, and a binary search looks the
 * number up in it. The block is remembered per thread and filled in from the system language at
 * first use, unless SelectUiBlock came before. LoadUiString joins these steps and adds the English
 * fallback.
 */
#include "resources/strings/UiStrings.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStringBlock.h"

namespace {

constexpr int kEnglishBlock = 2057;

const std::array<const UiStringBlock*, 14> kBlocks = {
    &kUiBlockCzech,    &kUiBlockDanish,     &kUiBlockGerman,  &kUiBlockFrench,  &kUiBlockItalian,
    &kUiBlockJapanese, &kUiBlockKorean,     &kUiBlockDutch,   &kUiBlockPolish,  &kUiBlockTurkish,
    &kUiBlockEnglish,  &kUiBlockPortuguese, &kUiBlockChinese, &kUiBlockSpanish,
};

// Several regional ids share a block: 1028 and 2052 both give 4100. The block value must equal the
// languageId of an entry in kBlocks, or its lookups come back empty.
struct LanguageRow {
    int block;
    std::initializer_list<int> ids;
};

const LanguageRow kLanguageTable[] = {
    {4100, {1028, 2052, 3076, 4100}},
    {1029, {1029}},
    {1030, {1030}},
    {1031, {1031, 2055, 3079, 4103, 5127}},
    {11274, {1034,  2058,  3082,  4106,  5130,  6154,  7178,  8202,  9226,  10250,
             11274, 12298, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490}},
    {1036, {1036, 2060, 3084, 4108, 5132}},
    {1040, {1040, 2064}},
    {1041, {1041}},
    {1042, {1042, 2066}},
    {1043, {1043, 2067}},
    {1045, {1045}},
    {2070, {1046, 2070}},
    {1055, {1055}},
};

// 0: not chosen yet on this thread.
thread_local int t_block = 0;

}  // namespace

int UiBlockForLanguage(int languageId)
{
    for (const LanguageRow& row : kLanguageTable) {
        if (std::find(row.ids.begin(), row.ids.end(), languageId) != row.ids.end())
            return row.block;
    }
    return kEnglishBlock;
}

std::string_view UiStringInBlock(int block, int number)
{
    for (const UiStringBlock* b : kBlocks) {
        if (b->languageId != block)
            continue;
        // The search relies on entries sorted by number. It stops at the first number not below
        // the wanted one, hence the equality test.
        const UiStringEntry* end = b->entries + b->count;
        const UiStringEntry* it = std::lower_bound(
            b->entries, end, number, [](const UiStringEntry& e, int n) { return e.number < n; });
        return it != end && it->number == number ? std::string_view(it->text) : std::string_view();
    }
    return {};
}

void SelectUiBlock(int block)
{
    t_block = block;
}

// As 0 means unset, SelectUiBlock(0) brings the system default back here.
int SelectedUiBlock()
{
    if (t_block == 0)
        t_block = UiBlockForLanguage(SystemLanguageId());
    return t_block;
}

// Returns an owned copy, empty only when the English block has no text either.
std::string LoadUiString(int number)
{
    std::string_view text = UiStringInBlock(SelectedUiBlock(), number);
    // A text the block lacks is shown in English rather than as nothing.
    if (text.empty())
        text = UiStringInBlock(kEnglishBlock, number);
    return std::string(text);
}
