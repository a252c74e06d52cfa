/*
 * Replays a file of frames into a hash map when a box is opened, then carries each later change to
 * both. open takes the lock first, settles what an interrupted compaction left behind, and lets
 * load rebuild the map and the count of dead entries. The put and remove calls become encoded
 * changes for apply, which edits the map, appends the bytes and undoes the edit if the append
 * throws. Once enough entries are dead, compact rewrites the file from the frames kept in memory.
 * Reads touch only the map.
 */
#include "data/services/box/Box.h"

#include "core/utils/DurableReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QtDebug>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace box {

// Exclusive lock on a file beside the box, so that a second process cannot open the same box.
// The kernel releases it when the holder dies, so a crashed run never leaves the box locked.
class BoxLock {
public:
    explicit BoxLock(const QString &path) : m_path(path) {}
    // Closing the descriptor gives up the flock; the lock file itself stays on disk for the next
    // run.
    ~BoxLock()
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }

    // Returns an error text, or an empty text when the lock is held.
    QString acquire()
    {
#ifdef Q_OS_UNIX
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        // LOCK_NB makes a held lock fail at once instead of waiting for the other process.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // close may overwrite errno, so the reason is saved first.
            const int err = errno;
            ::close(m_fd);
            // Reset so that the destructor does not close the same number again, which by then
            // could belong to another file.
            m_fd = -1;
            if (err == EWOULDBLOCK)
                return QStringLiteral("it is already open in another process");
            return QString::fromLocal8Bit(std::strerror(err));
        }
        return {};
#else
        m_lockFile = std::make_unique<QLockFile>(m_path);
        // A box may stay open longer than Qt's default stale age. Zero turns the age test off, so
        // a long-running holder does not lose its lock.
        m_lockFile->setStaleLockTime(0);
        if (!m_lockFile->tryLock(0))
            return QStringLiteral("it is already open in another process");
        return {};
#endif
    }

private:
    QString m_path;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    std::unique_ptr<QLockFile> m_lockFile;
#endif
};

Box::Box(QString directory, QString name)
    : m_directory(std::move(directory)), m_name(std::move(name)),
      m_path(QDir(m_directory).filePath(boxFileName(m_name)))
{
}

// Defined here because the header only declares BoxLock, and unique_ptr needs the complete type to
// destroy it.
Box::~Box() = default;

void Box::fail(const QString &what) const
{
    // The two-argument arg fills both places in one pass, so a "%1" inside the path is not taken
    // for a placeholder.
    throw BoxException(QStringLiteral("Box file %1: %2").arg(QDir::toNativeSeparators(m_path), what));
}

std::unique_ptr<Box> Box::open(const QString &directory, const QString &name)
{
    // The constructor is private, so make_unique cannot reach it. If a later step throws, b is
    // destroyed and the lock goes with it.
    std::unique_ptr<Box> b(new Box(directory, name));
    if (!QDir().mkpath(directory))
        b->fail(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(directory)));

    // Taken before any look at the files: the process holding the box may be compacting, and its
    // temporary file must not be moved or removed from here.
    b->m_lock = std::make_unique<BoxLock>(QDir(directory).filePath(lockFileName(name)));
    const QString lockError = b->m_lock->acquire();
    if (!lockError.isEmpty())
        b->fail(QStringLiteral("cannot be opened: %1").arg(lockError));

    // The compaction file is complete only once it has been renamed; a box file that is missing
    // while it exists means the rename itself was interrupted.
    const QString tempPath = QDir(directory).filePath(compactionFileName(name));
    const bool boxExists = QFileInfo::exists(b->m_path);
    const bool tempExists = QFileInfo::exists(tempPath);
    if (!boxExists && tempExists) {
        if (!QFile::rename(tempPath, b->m_path))
            b->fail(QStringLiteral("cannot finish an interrupted compaction"));
    } else if (tempExists) {
        // The box file is still the one in force and the leftover may be half written, so it is
        // discarded.
        QFile::remove(tempPath);
    }
    // An empty file is a valid box: load finds no frames and leaves the map empty.
    if (!QFileInfo::exists(b->m_path)) {
        QFile f(b->m_path);
        if (!f.open(QIODevice::WriteOnly))
            b->fail(QStringLiteral("cannot be created: %1").arg(f.errorString()));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    b->load();
    return b;
}

// Later frames win over earlier ones. Put a, put b, put a leaves b with order 1, a with order 2
// and one dead entry.
void Box::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const QByteArray data = file.readAll();
    file.close();

    qsizetype offset = 0;
    FrameStatus stop = FrameStatus::Ok;
    while (offset < data.size()) {
        FrameReadResult r;
        try {
            r = readFrame(data, offset);
        } catch (const BoxException &e) {
            // Content that is unreadable despite a matching checksum is no torn write, so opening
            // fails and the file stays as it is; only a damaged tail is cut off.
            fail(QStringLiteral("frame at byte %1: %2").arg(offset).arg(e.message()));
        }
        if (r.status != FrameStatus::Ok) {
            stop = r.status;
            break;
        }
        const qsizetype length = r.frame.length;
        const bool existed = m_entries.contains(r.frame.key);
        if (r.frame.value) {
            m_entries.insert(r.frame.key, Entry{*r.frame.value, data.mid(offset, length), m_nextOrder++});
        } else {
            m_entries.remove(r.frame.key);
        }
        // Counts a put or deletion that hits an existing key, by the same rule as apply.
        if (existed)
            ++m_deadEntries;
        offset += length;
    }

    if (offset < data.size()) {
        qWarning().noquote() << QStringLiteral("Telvora: box file %1 was damaged at byte %2 (%3); "
                                               "dropped the last %4 bytes and kept every earlier entry")
                                    .arg(QDir::toNativeSeparators(m_path))
                                    .arg(offset)
                                    .arg(stop == FrameStatus::BadChecksum ? QStringLiteral("checksum mismatch")
                                                                          : QStringLiteral("incomplete frame"))
                                    .arg(data.size() - offset);
        // Loading stops at the first bad frame, so anything appended behind it would be lost on
        // the next open. With good frames up to byte 70 of 100, the file is cut to 70.
        if (!QFile::resize(m_path, offset))
            fail(QStringLiteral("cannot be repaired"));
    }
}

QVariant Box::get(const QString &key) const
{
    // An absent key gives an invalid QVariant, as does a null read back from the file; contains
    // tells them apart.
    const auto it = m_entries.constFind(key);
    return it == m_entries.cend() ? QVariant() : it->value;
}

QStringList Box::keys() const
{
    return m_entries.keys();
}

std::vector<std::pair<QString, QVariant>> Box::entries() const
{
    // The pairs are copies in hash order, not in order of writing.
    std::vector<std::pair<QString, QVariant>> out;
    out.reserve(size_t(m_entries.size()));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        out.emplace_back(it.key(), it->value);
    return out;
}

void Box::put(const QString &key, const QVariant &value)
{
    putAll({{key, value}});
}

void Box::putAll(const std::vector<std::pair<QString, QVariant>> &values)
{
    // Every frame is encoded before apply runs, so a key or value that cannot be stored throws
    // while map and file are untouched.
    std::vector<Change> changes;
    changes.reserve(values.size());
    for (const auto &[key, value] : values)
        changes.push_back(Change{key, value, encodePutFrame(key, value)});
    apply(std::move(changes));
}

void Box::remove(const QString &key)
{
    removeAll({key});
}

void Box::removeAll(const QStringList &keys)
{
    std::vector<Change> changes;
    for (const QString &key : keys) {
        // A key that is not in the box gets no frame, so removing it does not grow the file.
        if (m_entries.contains(key))
            changes.push_back(Change{key, std::nullopt, encodeDeleteFrame(key)});
    }
    if (!changes.empty())
        apply(std::move(changes));
}

void Box::apply(std::vector<Change> changes)
{
    if (changes.empty())
        return;
    // Memory changes first so that reads see the new value; remember what to put back.
    std::vector<std::pair<QString, std::optional<Entry>>> previous;
    previous.reserve(changes.size());
    QByteArray bytes;
    int dead = 0;
    const quint64 orderBefore = m_nextOrder;
    for (Change &c : changes) {
        const auto it = m_entries.constFind(c.key);
        if (it != m_entries.cend()) {
            previous.emplace_back(c.key, *it);
            ++dead;
        } else {
            previous.emplace_back(c.key, std::nullopt);
        }
        bytes.append(c.frame);
        if (c.value)
            m_entries.insert(c.key, Entry{*c.value, c.frame, m_nextOrder++});
        else
            m_entries.remove(c.key);
    }

    try {
        appendToFile(bytes);
    } catch (...) {
        // Undone in reverse because a batch may name a key twice. Putting a=1 and a=2 over a=0
        // saves 0, then 1; going backwards restores 1 first and 0 last.
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            if (it->second)
                m_entries.insert(it->first, *it->second);
            else
                m_entries.remove(it->first);
        }
        m_nextOrder = orderBefore;
        throw;
    }
    // Added only after the append succeeded, so the undo has no dead count to restore.
    m_deadEntries += dead;
    compactIfNeeded();
}

void Box::appendToFile(const QByteArray &bytes)
{
    QFile file(m_path);
    // Unbuffered hands the bytes to the system inside write, so a full disk shows in its return
    // value and not later on close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot be written: %1").arg(file.errorString()));
    const qint64 sizeBefore = file.size();
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        const QString error = file.errorString();
        // A partial frame would hide every later write after a reopen: cut it off again.
        file.resize(sizeBefore);
        fail(QStringLiteral("cannot be written: %1").arg(error));
    }
}

void Box::compactIfNeeded()
{
    // Both limits must be passed: 61 dead entries are enough for a box of 400, since 0.15 * 400 is
    // 60, but a box of 1000 waits for 151.
    if (m_deadEntries > kCompactionDeadMinimum && m_deadEntries > kCompactionDeadRatio * double(m_entries.size()))
        compact();
}

void Box::compact()
{
    std::vector<Entry *> live;
    live.reserve(size_t(m_entries.size()));
    for (Entry &e : m_entries)
        live.push_back(&e);
    // The hash has no useful order; sorting keeps the frames in the sequence in which they were
    // written.
    std::sort(live.begin(), live.end(), [](const Entry *a, const Entry *b) { return a->order < b->order; });

    QByteArray bytes;
    for (const Entry *e : live)
        bytes.append(e->frame);
    const QString tempPath = QDir(m_directory).filePath(compactionFileName(m_name));
#ifdef Q_OS_UNIX
    // The new file must be on the disk before the rename makes it the box, and the rename must
    // be on the disk before the dead frames count as gone: after a power cut a renamed file
    // whose data never reached the disk comes back empty, and every entry with it.
    const QByteArray tempName = QFile::encodeName(tempPath);
    const auto warn = [this](int error) {
        qWarning().noquote() << "Telvora: cannot compact" << m_path << ":" << std::strerror(error);
    };
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return warn(errno);
    int folderError = 0;
    // An error returns with orders and dead count unchanged, so the next successful write tries
    // again.
    if (const int error = DurableReplace::finish(fd, tempName, QFile::encodeName(m_path), QFile::encodeName(m_directory),
                                                 bytes, &folderError))
        return warn(error);
    if (folderError)
        warn(folderError); // the box is whole either way; only the rename may not survive a power cut
#else
    {
        // The enclosing block closes the temporary file before it is renamed.
        QFile temp(tempPath);
        if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning().noquote() << "Telvora: cannot compact" << m_path << ":" << temp.errorString();
            return;
        }
        temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (temp.write(bytes) != bytes.size() || !temp.flush()) {
            qWarning().noquote() << "Telvora: cannot compact" << m_path << ":" << temp.errorString();
            temp.close();
            QFile::remove(tempPath);
            return;
        }
    }
    // QFile::rename does not replace an existing file, so the old box goes first. If the process
    // stops in between, open finds only the temporary file and completes the rename.
    QFile::remove(m_path);
    if (!QFile::rename(tempPath, m_path))
        fail(QStringLiteral("compaction could not replace the file"));
#endif
    // Orders must match the new file: 1, 4, 9 become 0, 1, 2, and the next frame gets 3.
    quint64 order = 0;
    for (Entry *e : live)
        e->order = order++;
    m_nextOrder = order;
    m_deadEntries = 0;
}

void Box::clear()
{
    // The file goes first, so a failure leaves the map intact.
    if (!QFile::resize(m_path, 0))
        fail(QStringLiteral("cannot be cleared"));
    m_entries.clear();
    m_nextOrder = 0;
    m_deadEntries = 0;
}

} // namespace box
