// The viewer controller's string table in the program: the interface's
// language choice and its texts by number. Holds nothing; the choice is per
// thread, so it is made and read on the user-interface thread.
#pragma once

#include "viewer/IStringTable.h"

class CUiStringTable : public IStringTable {
public:
    void SelectUiLanguage() override;
    std::string GetText(int32_t id) override;
};
