// Maps Qt locales to Windows language ids and chooses the interface block from
// the system locale. Called on the thread that will show the texts.
#pragma once

#include <QLocale>

// Windows language id of a locale (primary language and sub-language); 0 for
// a language the table does not know, which falls back to English.
int LanguageIdForLocale(const QLocale& locale);

// Language id of QLocale::system().
int SystemLanguageId();

// Chooses the block for the system language and makes it this thread's block.
void SelectUiLanguage();
