/*
 * Checks the user-interface texts and the way a language is chosen for them. UiStringInBlock reads
 * one block directly and returns an empty text for whatever it lacks, while LoadUiString reads the
 * block selected for the calling thread and falls back to the English block 2057. The way to a
 * block runs from a locale to a language id and from there to the block number. Since the
 * selection outlasts a test, those that change it finish with SelectUiLanguage, which selects by
 * the system's language again.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "resources/strings/UiLanguage.h"
#include "resources/strings/UiStrings.h"

namespace {

// The fourteen blocks carry the numbers of Windows language ids, but one block can serve several
// ids: 1033 has none of its own and is mapped to 2057.
const int kBlocks[] = {1029, 1030, 1031, 1036, 1040, 1041, 1042,
                       1043, 1045, 1055, 2057, 2070, 4100, 11274};

// The numbers have a hole: 101 to 181 gives 81 texts, and 304 stands alone as the 82nd.
std::vector<int> AllNumbers()
{
    std::vector<int> numbers;
    for (int n = 101; n <= 181; ++n) numbers.push_back(n);
    numbers.push_back(304);
    return numbers;
}

bool AbsentByDesign(int block, int number)
{
    return (block == 1031 && number == 149) || (block == 1036 && number == 171);
}

// Emptiness is compared with the list of gaps in both directions, so filling a gap fails just like
// losing a text. The numbers 100, 182 and 303 probe right beside the valid ones.
TEST(UiStrings, EveryBlockHoldsEveryNumberButTheTwoGaps)
{
    EXPECT_EQ(AllNumbers().size(), 82u);
    for (int block : kBlocks) {
        for (int number : AllNumbers()) {
            SCOPED_TRACE(testing::Message() << "block " << block << " text " << number);
            EXPECT_EQ(UiStringInBlock(block, number).empty(), AbsentByDesign(block, number));
        }
        EXPECT_TRUE(UiStringInBlock(block, 100).empty());
        EXPECT_TRUE(UiStringInBlock(block, 182).empty());
        EXPECT_TRUE(UiStringInBlock(block, 303).empty());
    }
    EXPECT_TRUE(UiStringInBlock(1033, 101).empty()) << "1033 is a language id, not a block";
}

// Text 121 takes the channel title. Exactly one percent sign together with a found %s means that
// the sign belongs to the placeholder.
TEST(UiStrings, OnlyTextOneTwentyOneHoldsAPlaceholder)
{
    for (int block : kBlocks) {
        for (int number : AllNumbers()) {
            const std::string text(UiStringInBlock(block, number));
            size_t percents = 0;
            for (char c : text) percents += c == '%';
            SCOPED_TRACE(testing::Message()
                         << "block " << block << " text " << number << ": " << text);
            if (number == 121) {
                EXPECT_EQ(percents, 1u);
                EXPECT_NE(text.find("%s"), std::string::npos);
            } else {
                EXPECT_EQ(percents, 0u);
            }
        }
    }
}

// The texts are compared character for character, spelling and line breaks included, so an edit to
// one of them in block 2057 has to be repeated here.
TEST(UiStrings, EnglishKeepsItsOwnSpelling)
{
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {116,
         "This folder already contains a file wih the same name.\r\nPlease enter another file "
         "name."},
        {157,
         "This clip dosen't come from a camera using the Fisheye Lens or This resolution isn't "
         "supported. \r\n so you can't select a viewmode for a Fish-eye lens"},
        {160, "Shapshot is stopped due to insufficient free disk space."},
        {162, "You can only select upto 16 files."},
        {152, "Invalid password. \r\nPlease enter a valid password."},
        {121, "%s channel video is a forged image."},
        {101, "About Vantory"},
        {304, "If you want to view GPS on the Google Map, Please input your google API key."},
    };
    for (const Case& c : cases) EXPECT_EQ(UiStringInBlock(2057, c.number), c.text) << c.number;
}

TEST(UiStrings, FrenchTimelineTooltipIsWhole)
{
    const std::string text(UiStringInBlock(1036, 125));
    EXPECT_EQ(text, "Initialiser le plan de montage chronologique");
    EXPECT_EQ(QString::fromStdString(text).size(), 44);
}

// Only the number of breaks must match the English text, not their position, since translations
// differ in length.
TEST(UiStrings, MultiLineTextsKeepTheirBreaksInEveryBlock)
{
    for (int block : kBlocks) {
        for (int number : {115, 116, 117, 152, 157}) {
            const std::string english(UiStringInBlock(2057, number));
            const std::string text(UiStringInBlock(block, number));
            size_t breaks = 0;
            // Searching on from two characters later steps over the pair just found; without that
            // the loop would find it forever.
            for (size_t at = text.find("\r\n"); at != std::string::npos;
                 at = text.find("\r\n", at + 2))
                ++breaks;
            size_t englishBreaks = 0;
            for (size_t at = english.find("\r\n"); at != std::string::npos;
                 at = english.find("\r\n", at + 2))
                ++englishBreaks;
            EXPECT_EQ(breaks, englishBreaks) << block << " " << number;
        }
    }
}

// Whatever the chosen block lacks is shown in English, never as an empty text.
TEST(UiLanguage, MissingTextsFallBackToEnglish)
{
    for (int block : kBlocks) {
        // Selected once per block; every LoadUiString call below depends on it.
        SelectUiBlock(block);
        for (int number : AllNumbers()) {
            SCOPED_TRACE(testing::Message() << "block " << block << " text " << number);
            const std::string text = LoadUiString(number);
            EXPECT_FALSE(text.empty());
            if (AbsentByDesign(block, number))
                EXPECT_EQ(text, UiStringInBlock(2057, number));
            else
                EXPECT_EQ(text, UiStringInBlock(block, number));
        }
        EXPECT_EQ(LoadUiString(182), "") << "a number no block has stays empty";
    }
    SelectUiLanguage();
}

// Sharing a primary language, the low ten bits of an id, is not enough for a block: 5132 and 6156
// both have 12 there, yet the first gets the French block and the second English. Unlisted ids, 0
// among them, also get 2057.
TEST(UiLanguage, LanguageTable)
{
    struct Case {
        int language;
        int block;
    };
    const Case cases[] = {
        {1033, 2057},   {2057, 2057},  {1049, 2057}, {3082, 11274}, {11274, 11274}, {1034, 11274},
        {20490, 11274}, {21514, 2057}, {2052, 4100}, {1028, 4100},  {3076, 4100},   {5124, 2057},
        {1031, 1031},   {3079, 1031},  {5127, 1031}, {1036, 1036},  {5132, 1036},   {6156, 2057},
        {2064, 1040},   {1041, 1041},  {2066, 1042}, {2067, 1043},  {1045, 1045},   {1046, 2070},
        {2070, 2070},   {1055, 1055},  {1029, 1029}, {1030, 1030},  {0, 2057},
    };
    for (const Case& c : cases) EXPECT_EQ(UiBlockForLanguage(c.language), c.block) << c.language;
}

TEST(UiLanguage, LocalesMapToLanguageIds)
{
    struct Case {
        const char* locale;
        int language;
        int block;
    };
    const Case cases[] = {
        {"de_AT", 3079, 1031},  {"pt_BR", 1046, 2070},   {"zh_TW", 1028, 4100},
        {"ru", 1049, 2057},     {"en_US", 1033, 2057},   {"en_GB", 2057, 2057},
        {"es_ES", 3082, 11274}, {"es_AR", 11274, 11274}, {"zh_CN", 2052, 4100},
        {"fr_CA", 3084, 1036},  {"ja_JP", 1041, 1041},   {"ko_KR", 1042, 1042},
        {"nl_BE", 2067, 1043},  {"pt_PT", 2070, 2070},   {"tr_TR", 1055, 1055},
        {"cs_CZ", 1029, 1029},  {"C", 1033, 2057},
    };
    for (const Case& c : cases) {
        // The id found here is also the input of the block lookup, so the whole chain is tested:
        // "ru" gives 1049, which has no block and ends at 2057.
        const int id = LanguageIdForLocale(QLocale(c.locale));
        EXPECT_EQ(id, c.language) << c.locale;
        EXPECT_EQ(UiBlockForLanguage(id), c.block) << c.locale;
    }
}

TEST(UiLanguage, ChoiceIsPerThreadAndLookupFollowsIt)
{
    SelectUiBlock(1031);
    EXPECT_EQ(LoadUiString(153), "Passwort");
    EXPECT_EQ(LoadUiString(149), "No write permission to the folder.") << "English stands in";
    std::string other;
    // Joined in the same statement, so the other thread's text is complete before it is compared.
    // Its choice of 1041 must not reach this thread, which still reads German afterwards.
    std::thread([&] {
        SelectUiBlock(1041);
        other = LoadUiString(153);
    }).join();
    EXPECT_EQ(other, "パスワード");
    EXPECT_EQ(LoadUiString(153), "Passwort");
    SelectUiLanguage();
    EXPECT_EQ(SelectedUiBlock(), UiBlockForLanguage(SystemLanguageId()));
}

}  // namespace
