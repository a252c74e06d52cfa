/*
 * Replaces a file in one step by filling a temporary one first, and turns each failure it detects
 * into a SecureFileWriteException. On Unix, writeUnix creates the temporary file and
 * DurableReplace::finish fills it and renames it; elsewhere QSaveFile does both, and nothing
 * reaches the path before commit.
 */
#include "core/utils/SecureFileWriter.h"

#include "core/utils/DurableReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SecureFileWriter {

namespace {

[[noreturn]] void fail(const QString &path, const QString &cause)
{
    throw SecureFileWriteException(QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), cause));
}

#ifdef Q_OS_UNIX
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The temporary file is created by mkstemp, which opens it 0600 from the start, so the content
// is never readable by anyone else, not even for a moment; rename() then swaps it in whole.
void writeUnix(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString directory = info.absolutePath();
    // The temporary file sits beside the target because rename cannot cross file systems. For
    // "backup.json" the pattern is ".backup.json.XXXXXX"; mkstemp overwrites the X characters in
    // place, so afterwards `pattern` holds the real name.
    QByteArray pattern = QFile::encodeName(directory + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        fail(path, errnoText(errno));

    // Serves only failures before finish takes over the descriptor. It does not return, since fail
    // throws.
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(pattern.constData());
        fail(path, errnoText(error));
    };

    // The umask can take bits away from the mode mkstemp asks for; this sets exactly 0600.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        abandon(errno);
    // On failure finish has already closed `fd` and removed the temporary file, so calling abandon
    // here would close the descriptor twice.
    if (const int error = DurableReplace::finish(fd, pattern, QFile::encodeName(info.absoluteFilePath()),
                                                 QFile::encodeName(directory), bytes))
        fail(path, errnoText(error));
}
#endif

} // namespace

void write(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        fail(path, QStringLiteral("no file name was given"));
#ifdef Q_OS_UNIX
    writeUnix(path, bytes);
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size()) {
        // The cause is read before cancelWriting, which may change the file's error state.
        const QString cause = file.errorString();
        file.cancelWriting();
        fail(path, cause);
    }
    if (!file.commit())
        fail(path, file.errorString());
#endif
}

} // namespace SecureFileWriter
