/*
 * Works out once, in the constructor, the exact bytes a secret leaves in each encoding, then finds
 * them by plain substring search. formIn tries the forms in the order they were added and stops at
 * the first match; scanFolder applies it to the whole content of each file it can open. Matching
 * is case-sensitive, so upper and lower case hex are separate forms.
 */
#include "secret_scanner.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

namespace {

// The characters of base64(prefix + secret) that depend on the secret alone: whatever bytes
// surround the secret in a larger encoded text, these appear unchanged.
QByteArray base64Core(const QByteArray &secret, int prefixLength, QByteArray::Base64Options options)
{
    const QByteArray encoded = (QByteArray(prefixLength, 'x') + secret).toBase64(options | QByteArray::OmitTrailingEquals);
    // With 1 or 2 bytes in front, the first four characters mix those with the secret. A secret of
    // 10 bytes after 1 makes 11, so 12 characters are whole and the 8 after the first four remain.
    const qsizetype skipFront = prefixLength == 0 ? 0 : 4;
    const qsizetype total = prefixLength + secret.size();
    const qsizetype whole = (total / 3) * 4; // characters of complete groups
    return encoded.mid(skipFront, whole - skipFront);
}

} // namespace

SecretScanner::SecretScanner(const QString &secret)
{
    const QByteArray utf8 = secret.toUtf8();
    m_forms.append({QStringLiteral("UTF-8"), utf8});
    m_forms.append({QStringLiteral("percent-encoded"), QUrl::toPercentEncoding(secret)});
    // Passing the secret as the characters to include encodes its letters and digits too, so
    // lower-casing the result changes only hex digits.
    m_forms.append({QStringLiteral("percent-encoded, all"), QUrl::toPercentEncoding(secret, {}, utf8)});
    m_forms.append({QStringLiteral("percent-encoded, all, lower-case"), QUrl::toPercentEncoding(secret, {}, utf8).toLower()});
    QByteArray le;
    QByteArray be;
    for (const QChar c : secret) {
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    m_forms.append({QStringLiteral("UTF-16LE"), le});
    m_forms.append({QStringLiteral("UTF-16BE"), be});
    m_forms.append({QStringLiteral("hex"), utf8.toHex()});
    m_forms.append({QStringLiteral("HEX"), utf8.toHex().toUpper()});
    // Base64 works on groups of 3 bytes, so three offsets cover each alignment.
    for (int prefix = 0; prefix < 3; ++prefix) {
        m_forms.append({QStringLiteral("base64 at %1").arg(prefix), base64Core(utf8, prefix, QByteArray::Base64Encoding)});
        m_forms.append({QStringLiteral("base64url at %1").arg(prefix), base64Core(utf8, prefix, QByteArray::Base64UrlEncoding)});
    }
}

QString SecretScanner::formIn(const QByteArray &bytes) const
{
    for (const Form &form : m_forms) {
        // A short secret can leave an empty base64 core, and an empty pattern would match
        // everything.
        if (!form.bytes.isEmpty() && bytes.contains(form.bytes))
            return form.name;
    }
    return {};
}

QList<SecretScanner::Hit> SecretScanner::scanFolder(const QString &folder) const
{
    QList<Hit> hits;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString form = formIn(file.readAll());
        if (!form.isEmpty())
            hits.append({path, form});
    }
    return hits;
}
