/*
 * Carries a temporary file through write, fsync, close and rename, in that order, then syncs the
 * folder. Until the rename succeeds, a failing step goes through abandon, which leaves the target
 * as it was.
 */
#include "core/utils/DurableReplace.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DurableReplace {

int finish(int fd, const QByteArray &tempName, const QByteArray &target, const QByteArray &folder,
           const QByteArray &bytes, int *folderError)
{
    // The error comes in by value, so errno is read before close and unlink can overwrite it.
    const auto abandon = [&](int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(tempName.constData());
        return error;
    };
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno, true);
        }
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts at
        // byte 4096 with 5904 left.
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return abandon(errno, true);
    // After a failed close the descriptor must not be closed again, hence false.
    if (::close(fd) != 0)
        return abandon(errno, false);
    // rename(2) replaces the target atomically.
    if (::rename(tempName.constData(), target.constData()) != 0)
        return abandon(errno, false);
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int syncError = dir < 0 || ::fsync(dir) != 0 ? errno : 0;
    if (dir >= 0)
        ::close(dir);
    if (folderError)
        *folderError = syncError;
    return 0;
}

} // namespace DurableReplace
#endif
