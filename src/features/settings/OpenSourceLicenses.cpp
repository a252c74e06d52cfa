/*
 * Serves the about page from resources embedded in the program. The constructor parses index.tsv
 * once into m_libraries, and text() uses that list to decide which licence file it may open. A
 * resource that cannot be opened reads as empty text, so a missing index gives an empty list and a
 * missing build number gives "0".
 */
#include "features/settings/OpenSourceLicenses.h"

#include <QFile>
#include <QVariantMap>

namespace {

QString resourceText(const QString &name)
{
    QFile file(QStringLiteral(":/licenses/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

OpenSourceLicenses::OpenSourceLicenses(QObject *parent) : QObject(parent)
{
    const QStringList lines = resourceText(QStringLiteral("index.tsv")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Empty fields are kept here, unlike empty lines above, so that a blank version does not
        // shift the licence into its place. Lines with fewer than four fields are skipped, and
        // fields after the fourth are ignored.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            continue;
        m_libraries.append(QVariantMap{{QStringLiteral("key"), fields[0]},
                                       {QStringLiteral("name"), fields[1]},
                                       {QStringLiteral("version"), fields[2]},
                                       {QStringLiteral("license"), fields[3]}});
    }
}

QString OpenSourceLicenses::version()
{
    return QStringLiteral(TELVORA_VERSION);
}

QString OpenSourceLicenses::buildNumber()
{
    const QString number = resourceText(QStringLiteral("build.txt")).trimmed();
    return number.isEmpty() ? QStringLiteral("0") : number;
}

QString OpenSourceLicenses::supportEmail()
{
    return QStringLiteral("support@telvora.app");
}

QString OpenSourceLicenses::text(const QString &key) const
{
    // Only the keys of the index name a file, so no other resource can be read through here.
    for (const QVariant &library : m_libraries) {
        if (library.toMap().value(QStringLiteral("key")).toString() == key)
            return resourceText(key + QStringLiteral(".txt"));
    }
    return {};
}
