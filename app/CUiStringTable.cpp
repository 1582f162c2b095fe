/*
 * Passes both calls on to the interface's free string functions.
 */
#include "app/CUiStringTable.h"

#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"

// Without the :: this method would call itself.
void CUiStringTable::SelectUiLanguage() { ::SelectUiLanguage(); }

std::string CUiStringTable::GetText(int32_t id) { return LoadUiString(id); }
