// The interface string table: the texts by number in the fourteen language
// blocks, the choice of block from a system language id, and the lookup by
// number. Texts are UTF-8. The chosen block is per thread, as the choice is
// made on the thread that shows the texts; the table itself is constant.
#pragma once

#include <string>
#include <string_view>

// Block for a system language id (the fixed language table; 2057 for any id
// it does not name).
int UiBlockForLanguage(int languageId);

// Text of a number in a block as the block holds it; empty when the block has
// no such text or no such block exists.
std::string_view UiStringInBlock(int block, int number);

// Makes a block the one this thread loads texts from.
void SelectUiBlock(int block);

// The block this thread loads texts from; the system language's block until
// the thread chooses one.
int SelectedUiBlock();

// Text of a number in this thread's block, or the English text where that
// block has none: the lookup every text goes through.
std::string LoadUiString(int number);
