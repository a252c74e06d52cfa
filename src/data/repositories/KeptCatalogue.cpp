/*
 * Keeps raw server replies on disk, one file per account and list, and returns them only when they
 * are whole and match the caller's fingerprint. A file is a header with the raw size and a CRC,
 * then the body, compressed when that pays. encode() writes this layout and readHeader() with
 * decode() reads it back, so both sides have to change together. A playlist fetched before its
 * account exists waits in one pending file in the root folder until adoptPending() moves it or
 * dropPending() deletes it.
 */
#include "data/repositories/KeptCatalogue.h"

#include "core/utils/SecureFileWriter.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <zlib.h>

#include <limits>

Q_LOGGING_CATEGORY(lcKeptCatalogue, "telvora.catalogue", QtInfoMsg)

namespace {

constexpr quint32 kMagic = 0x54564354; // "TVCT"
// Raise this whenever the layout changes: readHeader() then refuses older files, and read()
// deletes them as unreadable.
constexpr quint32 kFormat = 1;
// zlib never shrinks anything more than this.
constexpr quint64 kMaxInflation = 1032;

// The names identify each list on disk, so renaming one leaves the earlier copy unread. Playlist
// shares the final return, which also gives the function a value on every path.
QString fileName(KeptCatalogue::List list)
{
    switch (list) {
    case KeptCatalogue::List::LiveCategories:
        return QStringLiteral("live_categories.bin");
    case KeptCatalogue::List::VodCategories:
        return QStringLiteral("vod_categories.bin");
    case KeptCatalogue::List::SeriesCategories:
        return QStringLiteral("series_categories.bin");
    case KeptCatalogue::List::LiveStreams:
        return QStringLiteral("live_streams.bin");
    case KeptCatalogue::List::VodStreams:
        return QStringLiteral("vod_streams.bin");
    case KeptCatalogue::List::Series:
        return QStringLiteral("series.bin");
    case KeptCatalogue::List::Playlist:
        break;
    }
    return QStringLiteral("playlist.bin");
}

quint32 crcOf(const QByteArray &bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *data = reinterpret_cast<const Bytef *>(bytes.constData());
    // crc32() takes a uInt length: big bodies go in slices.
    for (qsizetype at = 0; at < bytes.size();) {
        // A body of 2.5 GiB goes through as slices of 1 GiB, 1 GiB and 0.5 GiB, each continuing
        // from the CRC so far.
        const auto slice = uInt(std::min<qsizetype>(bytes.size() - at, 1 << 30));
        crc = crc32(crc, data + at, slice);
        at += slice;
    }
    return quint32(crc);
}

// No result means that the body is stored as it is, not that saving fails: bodies under 256 bytes,
// a zlib error and too small a gain all end that way.
std::optional<QByteArray> compressed(const QByteArray &raw)
{
    if (raw.size() < 256)
        return std::nullopt;
    uLongf room = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(room), Qt::Uninitialized);
    // The fastest level: the copy is written on every refresh, and JSON shrinks well even so.
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &room, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), Z_BEST_SPEED)
        != Z_OK)
        return std::nullopt;
    // compress2() has replaced room with the real packed size by now. For 1000 raw bytes, a packed
    // size of 799 is used, while 800 or more is dropped in favour of the raw body.
    if (double(room) >= double(raw.size()) * KeptCatalogue::kCompressWhenBelow)
        return std::nullopt;
    out.truncate(qsizetype(room));
    return out;
}

std::optional<QByteArray> inflated(const QByteArray &packed, quint64 rawSize)
{
    // rawSize comes from the file, so it is bounded before a buffer of that size is allocated:
    // 1000 packed bytes may claim at most 1,032,000.
    if (rawSize > quint64(std::numeric_limits<qsizetype>::max() / 2)
        || rawSize > quint64(packed.size()) * kMaxInflation)
        return std::nullopt;
    QByteArray out(qsizetype(rawSize), Qt::Uninitialized);
    uLongf size = uLongf(rawSize);
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(packed.constData()),
                   uLong(packed.size()))
            != Z_OK
        || size != rawSize)
        return std::nullopt;
    return out;
}

struct Header {
    QByteArray fingerprint;
    qint64 fetchedAtUtc = 0;
    quint8 charset = 0;
    quint8 packed = 0;
    quint64 rawSize = 0;
    quint32 crc = 0;
};

// Leaves the stream at the payload, where decode() goes on and the other callers stop. The caller
// has to set the stream version first. After a false result the header may be partly filled and
// must not be used.
bool readHeader(QDataStream &in, Header &header)
{
    quint32 magic = 0;
    quint32 format = 0;
    in >> magic >> format;
    if (in.status() != QDataStream::Ok || magic != kMagic || format != kFormat)
        return false;
    in >> header.fingerprint >> header.fetchedAtUtc >> header.charset >> header.packed >> header.rawSize
        >> header.crc;
    return in.status() == QDataStream::Ok && header.charset <= quint8(BodyCharset::Utf8OrLatin1);
}

} // namespace

KeptCatalogue::KeptCatalogue(QString folder)
    : m_folder(folder.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/catalogues")
                   : std::move(folder))
{
}

// Hashing gives a folder name of fixed length whatever characters the id holds; 32 hex digits are
// the first 128 bits of the SHA-256.
QString KeptCatalogue::accountFolder(const QString &accountId) const
{
    const QByteArray hash = QCryptographicHash::hash(accountId.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(hash.left(32));
}

QString KeptCatalogue::filePath(const QString &accountId, List list) const
{
    return accountFolder(accountId) + QLatin1Char('/') + fileName(list);
}

QByteArray KeptCatalogue::encode(const Reply &reply)
{
    const QByteArray &raw = reply.body.bytes;
    const std::optional<QByteArray> packed = compressed(raw);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinned to the version the readers set, so that a newer Qt does not change the layout. The
    // casts below fix each field's width on disk and must match the types in Header.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kFormat << reply.sourceFingerprint << reply.fetchedAtUtc << quint8(reply.body.charset)
        << quint8(packed ? 1 : 0) << quint64(raw.size()) << crcOf(raw) << (packed ? *packed : raw);
    return bytes;
}

std::optional<KeptCatalogue::Reply> KeptCatalogue::decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    Header header;
    if (!readHeader(in, header))
        return std::nullopt;
    QByteArray payload;
    in >> payload;
    // Bytes left over after the payload count as damage too, since encode() writes nothing behind
    // it.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    Reply reply;
    reply.sourceFingerprint = header.fingerprint;
    reply.fetchedAtUtc = header.fetchedAtUtc;
    reply.body.charset = BodyCharset(header.charset);
    if (header.packed) {
        std::optional<QByteArray> raw = inflated(payload, header.rawSize);
        if (!raw)
            return std::nullopt;
        reply.body.bytes = std::move(*raw);
    } else {
        if (quint64(payload.size()) != header.rawSize)
            return std::nullopt;
        reply.body.bytes = std::move(payload);
    }
    if (crcOf(reply.body.bytes) != header.crc)
        return std::nullopt;
    return reply;
}

namespace {

bool makePrivateFolder(const QString &root, const QString &folder)
{
    // Set on every call, so a folder that already existed with wider access is narrowed as well.
    // keepPending() passes the root twice, having no account folder yet.
    const auto privateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QDir().mkpath(folder) || !QFile::setPermissions(root, privateFolder)
        || !QFile::setPermissions(folder, privateFolder)) {
        qCWarning(lcKeptCatalogue) << "catalogue not kept: cannot create its folder";
        return false;
    }
    return true;
}

QString pendingPath(const QString &root)
{
    return root + QStringLiteral("/pending-playlist.bin");
}

} // namespace

bool KeptCatalogue::keepPending(const Reply &reply) const
{
    if (!makePrivateFolder(m_folder, m_folder))
        return false;
    try {
        SecureFileWriter::write(pendingPath(m_folder), encode(reply));
    } catch (const SecureFileWriteException &failure) {
        qCWarning(lcKeptCatalogue).noquote() << "playlist not kept:" << failure.message();
        return false;
    }
    return true;
}

bool KeptCatalogue::adoptPending(const QString &accountId, const QByteArray &fingerprint) const
{
    const QString pending = pendingPath(m_folder);
    QFile file(pending);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    Header header;
    // Only the header is checked here; a damaged body is moved along and is found when read()
    // decodes it.
    const bool matches = readHeader(in, header) && header.fingerprint == fingerprint;
    file.close();
    const QString target = filePath(accountId, List::Playlist);
    // The order matters: the account folder has to exist, and QFile::rename() does not overwrite,
    // so an earlier playlist is removed first. A mismatch stops at the first operand and leaves
    // the account's playlist untouched.
    const bool moved = matches && makePrivateFolder(m_folder, accountFolder(accountId))
                       && (!QFile::exists(target) || QFile::remove(target)) && QFile::rename(pending, target);
    QFile::remove(pending);
    return moved;
}

void KeptCatalogue::dropPending() const
{
    QFile::remove(pendingPath(m_folder));
}

bool KeptCatalogue::keep(const QString &accountId, List list, const Reply &reply) const
{
    if (!makePrivateFolder(m_folder, accountFolder(accountId)))
        return false;
    try {
        SecureFileWriter::write(filePath(accountId, list), encode(reply));
    } catch (const SecureFileWriteException &failure) {
        qCWarning(lcKeptCatalogue).noquote() << "catalogue not kept:" << failure.message();
        return false;
    }
    return true;
}

std::optional<KeptCatalogue::Reply> KeptCatalogue::read(const QString &accountId, List list,
                                                        const QByteArray &fingerprint) const
{
    const QString path = filePath(accountId, list);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    std::optional<Reply> reply = decode(bytes);
    // Decoding comes before the fingerprint comparison, so a damaged file is deleted whatever
    // settings it belonged to.
    if (!reply) {
        qCInfo(lcKeptCatalogue) << "kept catalogue list unreadable; deleted:" << fileName(list);
        QFile::remove(path);
        return std::nullopt;
    }
    if (reply->sourceFingerprint != fingerprint)
        return std::nullopt;
    return reply;
}

// Reads no payload and checks no CRC, which keeps it cheap for large lists; a time from here does
// not promise that read() will return the list.
std::optional<qint64> KeptCatalogue::fetchedAt(const QString &accountId, List list, const QByteArray &fingerprint) const
{
    QFile file(filePath(accountId, list));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    Header header;
    if (!readHeader(in, header) || header.fingerprint != fingerprint)
        return std::nullopt;
    return header.fetchedAtUtc;
}

// A pending playlist lies outside the account folders and stays.
void KeptCatalogue::remove(const QString &accountId) const
{
    QDir(accountFolder(accountId)).removeRecursively();
}
