/*
 * Checks form texts and returns the message to show, or nullopt when the text passes, so a
 * returned value means refusal. The URL checks first run requiredField() and then parse the
 * trimmed text through isAbsoluteUri(). The checks judge a trimmed copy and leave the caller's
 * text as it was.
 */
#include "core/utils/Validators.h"

#include <QUrl>

#include <algorithm>

namespace Validators {

namespace {

// Absolute in the RFC 3986 sense: a scheme and no fragment.
bool isAbsoluteUri(const QString &text)
{
    // Strict mode rejects malformed text, where QUrl's default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.hasFragment();
}

} // namespace

std::optional<QString> requiredField(const QString &value, const QString &label)
{
    if (value.trimmed().isEmpty())
        return label + QStringLiteral(" is required");
    return std::nullopt;
}

std::optional<QString> serverUrl(const QString &value)
{
    if (auto required = requiredField(value, QStringLiteral("Server URL")))
        return required;
    const QString text = value.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!isAbsoluteUri(text) || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QStringLiteral("Enter a full URL, e.g. ") + exampleServerUrl;
    return std::nullopt;
}

std::optional<QString> m3uUrl(const QString &value)
{
    if (auto required = requiredField(value, QStringLiteral("Playlist URL")))
        return required;
    if (!isAbsoluteUri(value.trimmed()))
        return QStringLiteral("Enter a valid playlist URL");
    return std::nullopt;
}

QString normalizeServerUrl(const QString &value)
{
    QString text = value.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace Validators

std::optional<QString> Validators::userAgent(const QString &value)
{
    const QString trimmed = value.trimmed();
    const bool printable = std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        // Space to "~". Tabs and line breaks inside the text are refused, as is every character
        // beyond ASCII; an empty text passes, since there is nothing to fail.
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
    if (trimmed.size() > 256 || !printable)
        return QStringLiteral("User agent must be printable text of at most 256 characters");
    return std::nullopt;
}

std::optional<QString> Validators::acceptedUserAgent(const QString &value)
{
    const QString trimmed = value.trimmed();
    // userAgent() accepts an empty text, so that case needs its own test here.
    if (trimmed.isEmpty() || userAgent(trimmed))
        return std::nullopt;
    return trimmed;
}
