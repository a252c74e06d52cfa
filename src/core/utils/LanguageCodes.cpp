/*
 * Translates language codes through QLocale's own tables. The lookups by code go through
 * languageOf(), which turns text into a QLocale::Language or AnyLanguage for "unknown", and then
 * write that language back as a code, a name or a list. Because of this round trip, different
 * codes for one language give the same result.
 */
#include "core/utils/LanguageCodes.h"

#include <QLocale>

#include <algorithm>

namespace LanguageCodes {

namespace {

// The terminological code ("deu"), else the bibliographic one.
QString threeLetters(QLocale::Language language)
{
    const QString code = QLocale::languageToCode(language, QLocale::ISO639Part2T);
    return code.isEmpty() ? QLocale::languageToCode(language, QLocale::ISO639Part2B) : code;
}

QLocale::Language languageOf(const QString &code)
{
    const QString trimmed = code.trimmed().toLower();
    // Longer tags such as "en-US" are refused here, not shortened to their language part.
    if (trimmed.size() < 2 || trimmed.size() > 3)
        return QLocale::AnyLanguage;
    const QLocale::Language language = QLocale::codeToLanguage(trimmed, QLocale::ISO639);
    // Folds C into AnyLanguage, so callers have a single value to test for "unknown".
    return language == QLocale::C ? QLocale::AnyLanguage : language;
}

} // namespace

const std::vector<Choice> &choices()
{
    // Built and sorted on the first call only; the returned reference stays valid for the rest of
    // the program.
    static const std::vector<Choice> list = [] {
        std::vector<Choice> out;
        // Starts at the first real language, after AnyLanguage and C.
        for (int i = QLocale::Abkhazian; i <= QLocale::LastLanguage; ++i) {
            const auto language = QLocale::Language(i);
            const QString code = threeLetters(language);
            // A language without a three-letter code gives an empty text here and is left out.
            if (code.size() != 3)
                continue;
            out.push_back({code, QLocale::languageToString(language)});
        }
        std::sort(out.begin(), out.end(), [](const Choice &a, const Choice &b) {
            return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
        });
        return out;
    }();
    return list;
}

QString normalized(const QString &code)
{
    const QLocale::Language language = languageOf(code);
    return language == QLocale::AnyLanguage ? QString() : threeLetters(language);
}

QString systemCode()
{
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return {};
    return threeLetters(language);
}

QString nameOf(const QString &code)
{
    const QLocale::Language language = languageOf(code);
    return language == QLocale::AnyLanguage ? QString() : QLocale::languageToString(language);
}

QString mpvList(const QString &code)
{
    const QLocale::Language language = languageOf(code);
    if (language == QLocale::AnyLanguage)
        return {};
    QStringList forms;
    // The two-letter form comes first, and equal forms are listed once: German gives "de,deu,ger",
    // English only "en,eng", since both three-letter codes are the same.
    for (const auto type : {QLocale::ISO639Part1, QLocale::ISO639Part2T, QLocale::ISO639Part2B}) {
        const QString form = QLocale::languageToCode(language, type);
        if (!form.isEmpty() && !forms.contains(form))
            forms << form;
    }
    return forms.join(QLatin1Char(','));
}

} // namespace LanguageCodes
