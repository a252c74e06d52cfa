#pragma once

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_UNIX
namespace DurableReplace {

// Writes `bytes` into the freshly created temporary file `fd`, syncs it, closes it and renames
// it over `target`, then syncs `folder` so that the rename survives a power cut as well: a file
// renamed before its data reached the disk can come back empty. Returns 0, or the errno of the
// step that failed; on failure `fd` is closed and the temporary file removed. A folder that
// cannot be synced is not a failure (the file is whole either way) but is reported through
// `folderError` when given.
int finish(int fd, const QByteArray &tempName, const QByteArray &target, const QByteArray &folder,
           const QByteArray &bytes, int *folderError = nullptr);

} // namespace DurableReplace
#endif
