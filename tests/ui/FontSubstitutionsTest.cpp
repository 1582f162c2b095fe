/*
 * Checks the font substitutions in two steps: each face leads to installed families, and those
 * families together have a glyph for the characters of the interface texts in the listed language
 * blocks. Both tests ask FontSubstitutesFor for the families. The first also relies on
 * InstallFontSubstitutions having run in the test's main.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include "resources/strings/UiStrings.h"
#include "platform/fonts/FontSubstitutions.h"

namespace {

const int kBlocks[] = {1029, 1030, 1031, 1036, 1040, 1041, 1042,
                       1043, 1045, 1055, 2057, 2070, 4100, 11274};
const char* const kFaces[] = {"Gulim", "Tahoma", "Arial", "MS Shell Dlg"};

TEST(FontSubstitutions, EveryFaceResolvesToInstalledFamilies)
{
    const QStringList installed = QFontDatabase::families();
    for (const char* face : kFaces) {
        const QStringList families = FontSubstitutesFor(face);
        ASSERT_FALSE(families.isEmpty()) << face;
        for (const QString& family : families)
            EXPECT_TRUE(installed.contains(family)) << face << " -> " << family.toStdString();
        // What a widget asking for the face gets.
        QFont asked{QString::fromLatin1(face)};
        asked.setPixelSize(12);
        // QFontInfo tells the family that was really matched, not the one asked for, so this fails
        // if the substitution was not installed or another family was preferred.
        EXPECT_EQ(QFontInfo(asked).family(), families.front()) << face;
    }
}

TEST(FontSubstitutions, EveryCharacterOfEveryTextHasAGlyph)
{
    for (const char* face : kFaces) {
        std::vector<QRawFont> fonts;
        for (const QString& family : FontSubstitutesFor(face)) {
            QFont font(family);
            font.setPixelSize(12);
            fonts.push_back(QRawFont::fromFont(font));
        }
        for (int block : kBlocks) {
            // Goes 101, 102 and so on to 181, then jumps to 304: 82 texts in each block.
            for (int number = 101; number <= 304; number = number == 181 ? 304 : number + 1) {
                const QString text =
                    QString::fromStdString(std::string(UiStringInBlock(block, number)));
                // UCS-4 joins surrogate pairs, so a character outside the basic plane is looked up
                // once, as a whole.
                for (const uint ch : text.toUcs4()) {
                    if (ch == '\r' || ch == '\n')
                        continue;
                    bool found = false;
                    // One family with the glyph is enough; the others may lack it.
                    for (const QRawFont& font : fonts) found = found || font.supportsCharacter(ch);
                    EXPECT_TRUE(found) << face << " block " << block << " text " << number << " U+"
                                       << std::hex << ch;
                }
                if (number == 304)
                    break;
            }
        }
    }
}

}  // namespace
