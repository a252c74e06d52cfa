/*
 * Defines the failure types that network code throws and the sentences they carry. The common base
 * keeps the text twice, as a QString for screens and as UTF-8 bytes for what(), and both copies
 * are made once at construction. A macro then stamps out one final class per kind of failure, so
 * callers can tell kinds apart by catch clause while the text comes from the AppMessages functions
 * below.
 */
#pragma once

#include <QException>
#include <QString>

#include <QByteArray>

// The program's own failures of network sources. Each carries one finished English sentence that
// screens show as it is; the text form of an AppException is that sentence, nothing added.
// Derived from QException so that the concrete kind survives QtConcurrent and QFuture hops.
class AppException : public QException {
public:
    QString message() const { return m_message; }
    QString toString() const { return m_message; }
    // The pointer leads into m_utf8 and is valid only as long as this exception lives. Converting
    // m_message here instead would return a pointer into a temporary that is already gone.
    const char *what() const noexcept override { return m_utf8.constData(); }

    // A throw of *this uses the static type of the class it is written in. Run for an
    // AuthException, this body would throw a plain AppException, so each kind overrides both raise
    // and clone again.
    void raise() const override { throw *this; }
    AppException *clone() const override { return new AppException(*this); }

protected:
    explicit AppException(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

private:
    QString m_message;
    QByteArray m_utf8;
};

// A new kind needs just one more line in the list below. The classes are final because a subclass
// without its own raise and clone would be cut down to its parent when rethrown.
#define TELVORA_APP_EXCEPTION_KIND(Kind)                                                           \
    class Kind final : public AppException {                                                       \
    public:                                                                                        \
        explicit Kind(const QString &message) : AppException(message) {}                           \
        void raise() const override { throw *this; }                                                \
        Kind *clone() const override { return new Kind(*this); }                                    \
    };

TELVORA_APP_EXCEPTION_KIND(AuthException)
TELVORA_APP_EXCEPTION_KIND(NetworkException)
TELVORA_APP_EXCEPTION_KIND(NotFoundException)
TELVORA_APP_EXCEPTION_KIND(ParseException)
TELVORA_APP_EXCEPTION_KIND(TimeoutExceptionApp)
TELVORA_APP_EXCEPTION_KIND(UnknownApiException)

#undef TELVORA_APP_EXCEPTION_KIND

// Every sentence the sources raise, written once.
namespace AppMessages {

inline QString invalidCredentials() { return QStringLiteral("Invalid server URL, username, or password."); }
// The status is appended as it came: "Expired" gives "Account status: Expired".
inline QString accountStatus(const QString &status) { return QStringLiteral("Account status: ") + status; }
inline QString unreachable() { return QStringLiteral("Couldn't reach the server. Check the address and your connection."); }
inline QString secureConnectionFailed() { return QStringLiteral("Secure connection failed. The server's certificate may be invalid."); }
inline QString notFound() { return QStringLiteral("That content could not be found on the server."); }
inline QString unexpectedFormat() { return QStringLiteral("The server returned data in an unexpected format."); }
inline QString invalidPlaylistUrl() { return QStringLiteral("That playlist URL doesn't look valid."); }
inline QString noPlaylistUrl() { return QStringLiteral("This profile has no playlist URL."); }
inline QString emptyPlaylist() { return QStringLiteral("That playlist loaded but contained no channels."); }
inline QString timedOut() { return QStringLiteral("The server took too long to respond."); }
// For example, 503 gives "Server responded with status 503."
inline QString unexpectedStatus(int code) { return QStringLiteral("Server responded with status %1.").arg(code); }
inline QString seriesNeedXtream() { return QStringLiteral("Series details require an Xtream Codes account."); }

} // namespace AppMessages
