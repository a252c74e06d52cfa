#pragma once

#include <QString>
#include <QStringList>

namespace Typeface {

// Loads the embedded Inter faces, if the build had them, and makes Inter the application font,
// with the CJK fallbacks below. Returns the family in use.
QString install();

// Inter has no Chinese, Japanese or Korean glyphs: names in those scripts are drawn with the
// installed Noto Sans CJK faces (fonts-noto-cjk) wherever `family` lacks a character, rather
// than left to whatever the system picks, or to empty boxes. Returns the fallbacks it added.
QStringList addCjkFallbacks(const QString &family);

} // namespace Typeface
