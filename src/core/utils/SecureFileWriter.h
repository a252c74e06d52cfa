#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A private file that could not be written; the message names the file and the cause.
class SecureFileWriteException : public std::runtime_error {
public:
    explicit SecureFileWriteException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Writes files that hold secrets (a backup carries passwords in plain text): the file is
// readable and writable by its owner only (0600 on Unix) from the moment it exists, and an
// earlier file at the path is replaced atomically, so a reader sees either the old content or
// the new one, never a mix, and a failed write leaves the old file untouched.
namespace SecureFileWriter {

// Throws SecureFileWriteException; no temporary file is left behind on failure.
void write(const QString &path, const QByteArray &bytes);

} // namespace SecureFileWriter
