/*
 * Reduces a channel name to a comparison key in one pass over its decomposed, case-folded
 * characters, then cuts at most one trailing quality word, so "Sport HD 4K" becomes "sport hd".
 */
#include "data/services/xmltv/GuideNameKey.h"

#include <QStringList>

namespace {

bool isQualityWord(QStringView word)
{
    return word == u"hd" || word == u"fhd" || word == u"uhd" || word == u"4k" || word == u"sd";
}

} // namespace

QString guideNameKey(const QString &name)
{
    // Decomposition splits an accented letter into its base letter and a mark, so the loop can
    // drop the mark alone.
    const QString decomposed = name.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString collapsed;
    collapsed.reserve(decomposed.size());
    bool pendingSpace = false;
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        if (c.isLetterOrNumber()) {
            if (pendingSpace && !collapsed.isEmpty())
                collapsed += u' ';
            pendingSpace = false;
            if (c == u'\u00df')
                collapsed += QStringLiteral("ss"); // simple case folding keeps the sharp s
            else
                collapsed += c;
        } else {
            // The space is written only before the next letter or digit, so the key never starts
            // or ends with one.
            pendingSpace = true;
        }
    }
    // "Sport 1 HD" loses "hd", but a name that is only "HD" stays a name.
    const qsizetype lastSpace = collapsed.lastIndexOf(u' ');
    if (lastSpace > 0 && isQualityWord(QStringView(collapsed).mid(lastSpace + 1)))
        collapsed.truncate(lastSpace);
    return collapsed;
}
