/*
 * Turns a Qt locale into a Windows language id by scanning a fixed table, and uses the system
 * locale's id to choose the interface block. SelectUiLanguage runs the whole path: system locale,
 * id, block, then the calling thread's selection. UiStrings.cpp calls back into SystemLanguageId
 * when a thread asks for its block before choosing one, so the two files depend on each other.
 */
#include "resources/strings/UiLanguage.h"

#include "resources/strings/UiStrings.h"

namespace {

// Rows are read from the top and the first match wins, so a language's AnyTerritory row has to
// stand after its regional rows; placed earlier it would hide them. The ids follow the formula
// below: Austria's 3079 is 3 << 10 | 7, and the German default 1031 is 1 << 10 | 7.
struct LocaleRow {
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: the language's default
    // Selects a block only through the language table in UiStrings.cpp; an id absent there, such
    // as 1053 for Swedish, ends in the English block.
    int id;
};

// Windows language ids: sub-language << 10 | primary language. Only the
// languages the blocks serve need their regional forms; other languages keep
// their default id, which the language table sends to English anyway.
const LocaleRow kLocaleTable[] = {
    {QLocale::Chinese, QLocale::Taiwan, 1028},
    {QLocale::Chinese, QLocale::China, 2052},
    {QLocale::Chinese, QLocale::HongKong, 3076},
    {QLocale::Chinese, QLocale::Singapore, 4100},
    {QLocale::Chinese, QLocale::Macao, 5124},
    {QLocale::Chinese, QLocale::AnyTerritory, 2052},
    {QLocale::Czech, QLocale::AnyTerritory, 1029},
    {QLocale::Danish, QLocale::AnyTerritory, 1030},
    {QLocale::German, QLocale::Switzerland, 2055},
    {QLocale::German, QLocale::Austria, 3079},
    {QLocale::German, QLocale::Luxembourg, 4103},
    {QLocale::German, QLocale::Liechtenstein, 5127},
    {QLocale::German, QLocale::AnyTerritory, 1031},
    {QLocale::English, QLocale::UnitedStates, 1033},
    {QLocale::English, QLocale::UnitedKingdom, 2057},
    {QLocale::English, QLocale::Australia, 3081},
    {QLocale::English, QLocale::Canada, 4105},
    {QLocale::English, QLocale::NewZealand, 5129},
    {QLocale::English, QLocale::Ireland, 6153},
    {QLocale::English, QLocale::AnyTerritory, 1033},
    // The POSIX locale is the system's unconfigured English.
    {QLocale::C, QLocale::AnyTerritory, 1033},
    {QLocale::Spanish, QLocale::Mexico, 2058},
    {QLocale::Spanish, QLocale::Spain, 3082},
    {QLocale::Spanish, QLocale::Guatemala, 4106},
    {QLocale::Spanish, QLocale::CostaRica, 5130},
    {QLocale::Spanish, QLocale::Panama, 6154},
    {QLocale::Spanish, QLocale::DominicanRepublic, 7178},
    {QLocale::Spanish, QLocale::Venezuela, 8202},
    {QLocale::Spanish, QLocale::Colombia, 9226},
    {QLocale::Spanish, QLocale::Peru, 10250},
    {QLocale::Spanish, QLocale::Argentina, 11274},
    {QLocale::Spanish, QLocale::Ecuador, 12298},
    {QLocale::Spanish, QLocale::Chile, 13322},
    {QLocale::Spanish, QLocale::Uruguay, 14346},
    {QLocale::Spanish, QLocale::Paraguay, 15370},
    {QLocale::Spanish, QLocale::Bolivia, 16394},
    {QLocale::Spanish, QLocale::ElSalvador, 17418},
    {QLocale::Spanish, QLocale::Honduras, 18442},
    {QLocale::Spanish, QLocale::Nicaragua, 19466},
    {QLocale::Spanish, QLocale::PuertoRico, 20490},
    {QLocale::Spanish, QLocale::UnitedStates, 21514},
    {QLocale::Spanish, QLocale::AnyTerritory, 3082},
    {QLocale::French, QLocale::Belgium, 2060},
    {QLocale::French, QLocale::Canada, 3084},
    {QLocale::French, QLocale::Switzerland, 4108},
    {QLocale::French, QLocale::Luxembourg, 5132},
    {QLocale::French, QLocale::Monaco, 6156},
    {QLocale::French, QLocale::AnyTerritory, 1036},
    {QLocale::Italian, QLocale::Switzerland, 2064},
    {QLocale::Italian, QLocale::AnyTerritory, 1040},
    {QLocale::Japanese, QLocale::AnyTerritory, 1041},
    {QLocale::Korean, QLocale::AnyTerritory, 1042},
    {QLocale::Dutch, QLocale::Belgium, 2067},
    {QLocale::Dutch, QLocale::AnyTerritory, 1043},
    {QLocale::Polish, QLocale::AnyTerritory, 1045},
    {QLocale::Portuguese, QLocale::Brazil, 1046},
    {QLocale::Portuguese, QLocale::AnyTerritory, 2070},
    {QLocale::Turkish, QLocale::AnyTerritory, 1055},
    {QLocale::Russian, QLocale::AnyTerritory, 1049},
    {QLocale::Ukrainian, QLocale::AnyTerritory, 1058},
    {QLocale::Greek, QLocale::AnyTerritory, 1032},
    {QLocale::Hungarian, QLocale::AnyTerritory, 1038},
    {QLocale::Swedish, QLocale::AnyTerritory, 1053},
    {QLocale::NorwegianBokmal, QLocale::AnyTerritory, 1044},
    {QLocale::Finnish, QLocale::AnyTerritory, 1035},
    {QLocale::Arabic, QLocale::AnyTerritory, 1025},
    {QLocale::Hebrew, QLocale::AnyTerritory, 1037},
    {QLocale::Thai, QLocale::AnyTerritory, 1054},
    {QLocale::Vietnamese, QLocale::AnyTerritory, 1066},
};

} // namespace

int LanguageIdForLocale(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    // Not const, because the script check below may replace it. Only an unset territory is
    // replaced: traditional Chinese with Hong Kong keeps 3076.
    QLocale::Territory territory = locale.territory();
    // "zh" with the traditional script and no region reads as Taiwan.
    if (language == QLocale::Chinese && territory == QLocale::AnyTerritory &&
        locale.script() == QLocale::TraditionalChineseScript)
        territory = QLocale::Taiwan;
    // Swiss German stops at its own row with 2055, while German in Belgium matches no regional row
    // and reaches the AnyTerritory row, 1031.
    for (const LocaleRow& row : kLocaleTable) {
        if (row.language == language &&
            (row.territory == territory || row.territory == QLocale::AnyTerritory))
            return row.id;
    }
    // Reached only when the language has no row at all, since each listed language ends in an
    // AnyTerritory row. UiBlockForLanguage does not list 0 and answers it with 2057.
    return 0;
}

int SystemLanguageId()
{
    // Asked anew on each call; what is kept is the block, per thread, in UiStrings.cpp.
    return LanguageIdForLocale(QLocale::system());
}

// Overwrites an earlier choice of the calling thread and leaves other threads alone. For Brazilian
// Portuguese the steps are id 1046, then block 2070.
void SelectUiLanguage()
{
    SelectUiBlock(UiBlockForLanguage(SystemLanguageId()));
}
