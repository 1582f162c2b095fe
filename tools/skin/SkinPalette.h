// Colours the skin images share: the owner-drawn controls' background grey,
// text grey and dialog-band grey, and the empty tile's grey.
#pragma once

#include <QColor>

namespace skin {

inline const QColor kBackground(118, 118, 118);
inline const QColor kText(86, 86, 86);
inline const QColor kBand(216, 216, 216);
// What an empty tile is filled with, so tile icons sit on it seamlessly.
inline const QColor kTile(31, 31, 31);

}  // namespace skin
