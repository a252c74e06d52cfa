#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Languages by their ISO 639 codes, as Qt knows them: for the preferred track languages.
namespace LanguageCodes {

struct Choice {
    QString code; // ISO 639-2 (three letters, "deu")
    QString name; // the English name ("German")
};

// Every language Qt has a two- or three-letter code for, by English name.
const std::vector<Choice> &choices();
// The three-letter code of a two- or three-letter one ("en", "eng", "ger" -> "eng"); empty when
// Qt does not know it.
QString normalized(const QString &code);
// The system's language, as a three-letter code; empty when it has none.
QString systemCode();
// The English name of a code; empty when Qt does not know it.
QString nameOf(const QString &code);
// Every form streams use for the language, for libmpv's "alang" and "slang": "de,deu,ger".
QString mpvList(const QString &code);

} // namespace LanguageCodes
