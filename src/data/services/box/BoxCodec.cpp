/*
 * Turns a key and an optional value into a self-contained byte frame and back. A written frame is
 * a 4-byte length, a key type byte, a key length byte, the key, the value if there is one, and a
 * CRC-32 of everything before it, with numbers in little-endian order. frameHead lays down the
 * key, encodeValue adds the value, and finishFrame fills in the length and appends the checksum.
 * readFrame verifies length and checksum before a Reader walks the content. encodeValue and
 * Reader::value mirror each other tag by tag and must change together.
 */
#include "data/services/box/BoxCodec.h"

#include <QStringDecoder>

#include <array>
#include <cmath>
#include <cstring>

namespace box {

// toStdString yields UTF-8, which message() converts back, so paths in any script survive the
// trip.
BoxException::BoxException(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

// Deepest level a value may sit at, counting the outermost as 0. Both directions share it, so the
// writer cannot store a nesting that the reader refuses.
constexpr int kMaxNesting = 64;

// Entry i is the byte i run through eight shift steps, which lets crc32 handle each byte with one
// lookup. The table is built on first use, and C++ makes that initialisation thread-safe.
const std::array<quint32, 256> &crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Shifts fix the byte order whatever the machine uses: 258 becomes 02 01 00 00.
void putU32(QByteArray &out, quint32 v)
{
    char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.append(b, 4);
}

void putDouble(QByteArray &out, double d)
{
    quint64 bits = 0;
    // memcpy takes the bit pattern without breaking the aliasing rules, as a pointer cast would.
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
}

quint32 getU32(const char *p)
{
    // Plain char may be signed, and a byte such as 0xFF would then spread ones over the higher
    // bits.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

double getDouble(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(u[i]) << (8 * i);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The length counts UTF-8 bytes, not characters: "é" is stored as length 2, then C3 A9.
void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    putU32(out, quint32(utf8.size()));
    out.append(utf8);
}

// The char-sized types are not listed, so encodeValue rejects them as unsupported.
bool isIntegerType(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

void encodeValue(QByteArray &out, const QVariant &value, int depth)
{
    if (depth > kMaxNesting)
        throw BoxException(QStringLiteral("Value nested too deeply to store"));
    const QMetaType type = value.metaType();
    // A null still writes its tag byte, which keeps it distinct from a deletion, where no value
    // bytes follow the key.
    if (!value.isValid() || value.isNull() || type.id() == QMetaType::Nullptr) {
        out.append(char(Null));
    } else if (type.id() == QMetaType::Bool) {
        out.append(char(Bool));
        out.append(char(value.toBool() ? 1 : 0));
    } else if (isIntegerType(type)) {
        out.append(char(Integer));
        // Integers travel as doubles under their own tag, which tells the reader to give back a
        // qint64. The original width is not kept: an int also returns as qint64.
        putDouble(out, double(value.toLongLong()));
    } else if (type.id() == QMetaType::Double || type.id() == QMetaType::Float) {
        out.append(char(Double));
        putDouble(out, value.toDouble());
    } else if (type.id() == QMetaType::QString) {
        out.append(char(Text));
        putText(out, value.toString());
    } else if (type.id() == QMetaType::QStringList) {
        const QStringList list = value.toStringList();
        out.append(char(TextList));
        putU32(out, quint32(list.size()));
        // The items carry no tag because all of them are text; items of an AnyList each bring
        // their own.
        for (const QString &s : list)
            putText(out, s);
    } else if (type.id() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        out.append(char(AnyList));
        putU32(out, quint32(list.size()));
        for (const QVariant &v : list)
            encodeValue(out, v, depth + 1);
    } else if (type.id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        out.append(char(Map));
        putU32(out, quint32(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The key is a complete text value, tag included, because the reader fetches it with
            // value(). {"n": true} takes 13 bytes: 5 for tag and count, 6 for the key, 2 for the
            // bool.
            out.append(char(Text));
            putText(out, it.key());
            encodeValue(out, it.value(), depth + 1);
        }
    } else {
        throw BoxException(QStringLiteral("Cannot store a value of type %1").arg(QString::fromLatin1(type.name())));
    }
}

QByteArray keyBytes(const QString &key)
{
    QByteArray utf8 = key.toUtf8();
    // frameHead stores the key length in one byte, hence the limit. It applies to UTF-8 bytes, so
    // 128 times "é" makes 256 and is refused.
    if (utf8.size() > kMaxKeyBytes)
        throw BoxException(QStringLiteral("Key is %1 bytes long; a box key may have at most %2 bytes")
                               .arg(utf8.size())
                               .arg(kMaxKeyBytes));
    return utf8;
}

QByteArray finishFrame(QByteArray body)
{
    // body starts with a 4-byte placeholder for the length
    const quint32 length = quint32(body.size() + 4);
    // The length counts the whole frame, itself and the checksum included. A deletion of "a" has a
    // 7-byte body and gets length 11.
    for (int i = 0; i < 4; ++i)
        body[i] = char((length >> (8 * i)) & 0xFF);
    // Comes after the length is filled in, because the checksum covers those four bytes too.
    putU32(body, crc32(body.constData(), body.size()));
    return body;
}

QByteArray frameHead(const QByteArray &key)
{
    QByteArray body(4, '\0');
    body.append(char(1)); // text key
    // Sizes above 127 may turn negative as char; Reader::byte casts back to quint8 and recovers
    // them.
    body.append(char(key.size()));
    body.append(key);
    return body;
}

// Cursor over the value bytes of one frame; every read is bounds-checked.
class Reader {
public:
    // Keeps a bare pointer, so the buffer must outlive the reader.
    Reader(const char *data, qsizetype size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos == m_size; }

    const char *take(qsizetype n)
    {
        // Comparing with the bytes left, instead of adding n to the position, cannot overflow. A
        // failed take does not move the cursor.
        if (n < 0 || m_size - m_pos < n)
            throw BoxException(QStringLiteral("Value runs past the end of its frame"));
        const char *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    quint8 byte() { return quint8(*take(1)); }
    quint32 u32() { return getU32(take(4)); }
    double f64() { return getDouble(take(8)); }

    QString text()
    {
        const quint32 n = u32();
        return utf8(take(qsizetype(n)), qsizetype(n));
    }

    static QString utf8(const char *p, qsizetype n)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode converts only when its result is assigned to a QString, so hasError has a meaning
        // only after this line.
        QString s = decoder.decode(QByteArrayView(p, n));
        if (decoder.hasError())
            throw BoxException(QStringLiteral("Text is not valid UTF-8"));
        return s;
    }

    QVariant value(int depth)
    {
        if (depth > kMaxNesting)
            throw BoxException(QStringLiteral("Value nested too deeply"));
        const quint8 type = byte();
        switch (type) {
        case Null:
            return QVariant();
        case Integer: {
            // Integers are written from 64-bit values; a double outside that range (or NaN)
            // has no integer to give back.
            const double whole = std::trunc(f64());
            // Written as a negation because comparisons with NaN are false, which sends NaN to the
            // throw. The upper bound is exclusive: 2^63 itself does not fit a qint64.
            if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
                throw BoxException(QStringLiteral("Integer value out of range"));
            return QVariant(qint64(whole));
        }
        case Double:
            return QVariant(f64());
        case Bool:
            return QVariant(byte() != 0);
        case Text:
            return QVariant(text());
        case TextList: {
            const quint32 n = u32();
            QStringList list;
            // The count is not used to reserve memory; one that is too large makes take run out of
            // bytes and throw.
            for (quint32 i = 0; i < n; ++i)
                list.append(text());
            return QVariant(list);
        }
        case AnyList: {
            const quint32 n = u32();
            QVariantList list;
            for (quint32 i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return QVariant(list);
        }
        case Map: {
            const quint32 n = u32();
            QVariantMap map;
            for (quint32 i = 0; i < n; ++i) {
                // Read in its own statement because the order in which function arguments are
                // evaluated is not fixed, and the key bytes come first.
                const QVariant key = value(depth + 1);
                if (key.metaType().id() != QMetaType::QString)
                    throw BoxException(QStringLiteral("Map key is not a text"));
                map.insert(key.toString(), value(depth + 1));
            }
            return QVariant(map);
        }
        default:
            throw BoxException(QStringLiteral("Unknown value type %1").arg(type));
        }
    }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

} // namespace

quint32 crc32(const char *data, qsizetype size)
{
    const auto &table = crcTable();
    // Starting from all ones lets leading zero bytes affect the checksum.
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray encodePutFrame(const QString &key, const QVariant &value)
{
    QByteArray body = frameHead(keyBytes(key));
    encodeValue(body, value, 0);
    return finishFrame(std::move(body));
}

QByteArray encodeDeleteFrame(const QString &key)
{
    // Leaving out the value is what marks a deletion.
    return finishFrame(frameHead(keyBytes(key)));
}

FrameReadResult readFrame(const QByteArray &data, qsizetype offset)
{
    FrameReadResult result;
    const qsizetype remaining = data.size() - offset;
    if (remaining < 4)
        return result;
    const char *p = data.constData() + offset;
    const quint32 length = getU32(p);
    // Checked before the checksum, so that length - 4 cannot wrap and no byte past the data is
    // read. The result still says Truncated, its default.
    if (length < quint32(kMinFrameLength) || qsizetype(length) > remaining)
        return result;
    if (crc32(p, qsizetype(length) - 4) != getU32(p + length - 4)) {
        result.status = FrameStatus::BadChecksum;
        return result;
    }

    // Covers only what lies between length and checksum: for the 11-byte deletion of "a", the 3
    // bytes 01 01 61.
    Reader reader(p + 4, qsizetype(length) - 8);
    DecodedFrame frame;
    frame.length = qsizetype(length);
    const quint8 keyType = reader.byte();
    if (keyType == 0) {
        // Integer keys belong to the format but not to this program's values; keep them readable.
        frame.key = QString::number(reader.u32());
    } else if (keyType == 1) {
        const quint8 n = reader.byte();
        frame.key = Reader::utf8(reader.take(n), n);
    } else {
        throw BoxException(QStringLiteral("Unknown key type %1").arg(keyType));
    }
    // Bytes left after the key mean a put, even if they hold a null; with none left, value stays
    // empty and load removes the key.
    if (!reader.atEnd()) {
        frame.value = reader.value(0);
        if (!reader.atEnd())
            throw BoxException(QStringLiteral("Frame holds bytes after its value"));
    }
    result.status = FrameStatus::Ok;
    result.frame = std::move(frame);
    return result;
}

} // namespace box
