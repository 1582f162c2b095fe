#include "platform/fonts/FontSubstitutions.h"

#include <QFont>

namespace {

struct Substitution {
    const char* face;
    QStringList families;
};

// DejaVu and Liberation carry the Latin, Greek and Cyrillic texts; Noto CJK
// holds Japanese, Korean and Chinese in one family.
const Substitution kSubstitutions[] = {
    {"Gulim", {"DejaVu Sans", "Noto Sans CJK KR"}},
    {"Tahoma", {"DejaVu Sans", "Noto Sans CJK JP"}},
    {"Arial", {"Liberation Sans", "Noto Sans CJK JP"}},
    {"MS Shell Dlg", {"DejaVu Sans", "Noto Sans CJK JP"}},
    {"Verdana", {"DejaVu Sans"}},
    {"Courier New", {"Liberation Mono"}},
};

}  // namespace

void InstallFontSubstitutions()
{
    for (const Substitution& s : kSubstitutions) {
        QFont::removeSubstitutions(s.face);
        QFont::insertSubstitutions(s.face, s.families);
    }
}

QStringList FontSubstitutesFor(const QString& face)
{
    for (const Substitution& s : kSubstitutions) {
        if (face.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0)
            return s.families;
    }
    return {face};
}
