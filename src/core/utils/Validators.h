#pragma once

#include <QString>

#include <optional>

// Checks for the text fields of the sign-in forms. Each returns the message to show under the
// field, or none when the value is accepted; a null text counts as empty.
namespace Validators {

inline const QString exampleServerUrl = QStringLiteral("http://your-server.com:8080");
inline const QString examplePlaylistUrl = QStringLiteral("https://example.com/playlist.m3u8");

// "<label> is required" when the trimmed value is empty.
std::optional<QString> requiredField(const QString &value, const QString &label);

// Required, then an absolute http or https URL.
std::optional<QString> serverUrl(const QString &value);

// Required, then an absolute URI of any scheme.
std::optional<QString> m3uUrl(const QString &value);

// An account's own user agent: empty, or at most 256 printable ASCII characters once trimmed
// (it goes into every request line of the account as it is).
std::optional<QString> userAgent(const QString &value);
// The trimmed value when it passes userAgent(), none when it is empty or does not.
std::optional<QString> acceptedUserAgent(const QString &value);

// Trimmed, without trailing "/" characters. Adds no scheme, changes no case, keeps any path.
QString normalizeServerUrl(const QString &value);

} // namespace Validators
