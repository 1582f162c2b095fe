// The interface texts by number, in the language chosen for the user
// interface. User-interface thread only; texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

class IStringTable {
public:
    virtual ~IStringTable() = default;

    // Chooses the language block from the system's language.
    virtual void SelectUiLanguage() = 0;
    // The text of a number, empty when there is none.
    virtual std::string GetText(int32_t id) = 0;
};
