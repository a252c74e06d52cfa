#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <stdexcept>

// Encoding of the box file frames: one frame sets or deletes one text key.
namespace box {

// A box file or value that cannot be read or written.
class BoxException : public std::runtime_error {
public:
    explicit BoxException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

enum ValueType : quint8 {
    Null = 0,
    Integer = 1,
    Double = 2,
    Bool = 3,
    Text = 4,
    TextList = 9,
    AnyList = 10,
    Map = 11,
};

constexpr int kMaxKeyBytes = 255;
constexpr int kMinFrameLength = 8;

quint32 crc32(const char *data, qsizetype size);

// Builds a put frame (value present) or a deletion frame (value absent).
// Throws BoxException for a key longer than 255 bytes of UTF-8 or a value the format cannot hold.
QByteArray encodePutFrame(const QString &key, const QVariant &value);
QByteArray encodeDeleteFrame(const QString &key);

struct DecodedFrame {
    QString key;
    std::optional<QVariant> value; // absent for a deletion frame
    qsizetype length = 0;
};

enum class FrameStatus {
    Ok,
    Truncated, // fewer bytes remain than the frame needs: the damaged tail of a crash
    BadChecksum,
};

struct FrameReadResult {
    FrameStatus status = FrameStatus::Truncated;
    DecodedFrame frame;
};

// Reads the frame starting at `offset`. A frame whose checksum matches but whose content
// cannot be understood (unknown key or value type, invalid UTF-8) throws BoxException.
FrameReadResult readFrame(const QByteArray &data, qsizetype offset);

} // namespace box
