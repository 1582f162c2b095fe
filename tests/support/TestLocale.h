// What a user sees under each locale the tests run in (ctest sets LC_ALL for
// them): the interface block chosen and two of its texts, the Close button's
// tooltip and the password label. Written from the translations, not from the
// program's language tables.
#pragma once

#include <QLocale>
#include <QString>

struct TestLocale {
    const char* name;  // as QLocale::system().name() gives it
    int block;
    const char* exitProgram;  // text 135
    const char* password;     // text 153
};

// The row of the locale this process runs under; nullptr for a locale the
// table does not hold (a developer's own, when the test runs outside ctest).
inline const TestLocale* CurrentTestLocale()
{
    static const TestLocale kLocales[] = {
        {"C", 2057, "Exit program", "Password"},
        {"en_US", 2057, "Exit program", "Password"},
        {"en_GB", 2057, "Exit program", "Password"},
        {"de_DE", 1031, "Programm beenden", "Passwort"},
        {"ja_JP", 1041, "プログラムを終了", "パスワード"},
        {"zh_CN", 4100, "退出程序", "密码"},
    };
    const QString name = QLocale::system().name();
    for (const TestLocale& locale : kLocales)
        if (name == QLatin1String(locale.name))
            return &locale;
    return nullptr;
}
