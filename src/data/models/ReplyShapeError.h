#pragma once

#include <QString>

#include <stdexcept>

// A part of a server reply that must be a JSON object and is not (details "info", "movie_data",
// "episodes", an episode's "info", a sign-in "user_info"). Deliberately not an AppException:
// screens show their generic error state for it. The text is a plain sentence for the user.
class ReplyShapeError : public std::runtime_error {
public:
    explicit ReplyShapeError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }

    static QString noDetails() { return QStringLiteral("This title has no details on the server."); }
    static QString unexpectedDetails() { return QStringLiteral("The server sent the details of this title in an unexpected format."); }
    static QString unexpectedAccount() { return QStringLiteral("The server sent the account details in an unexpected format."); }
};
