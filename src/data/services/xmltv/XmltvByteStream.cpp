/*
 * Hands out a document in chunks, inflating it when it starts with the gzip signature. The first
 * next() call reads enough to choose the path: plain bytes go out as read, while compressed ones
 * pass through nextInflated() on this and every later call. Both paths draw on readRaw(), which
 * records device errors in m_problem. Once m_finished is set, next() returns false, so bytes
 * decoded before a failure still reach the caller first.
 */
#include "data/services/xmltv/XmltvByteStream.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kRawChunk = 128 * 1024;
constexpr qint64 kInflatedChunk = 256 * 1024;
// A device that has nothing yet but may have more (a socket, a pipe) gets this long per wait.
constexpr int kReadWaitMs = 30000;

bool startsWithGzipMagic(const char *bytes, qint64 size)
{
    return size >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b;
}

} // namespace

// zs.next_in points into input, so code that resizes or replaces input must set next_in and
// avail_in again. The initialised flag keeps inflateEnd() away from a stream whose inflateInit2()
// failed.
struct XmltvByteStream::Inflater {
    z_stream zs{};
    QByteArray input;
    bool inputEnded = false;
    bool initialised = false;

    ~Inflater()
    {
        if (initialised)
            inflateEnd(&zs);
    }
};

XmltvByteStream::XmltvByteStream(QIODevice &source) : m_source(source) {}

XmltvByteStream::~XmltvByteStream() = default;

// Returns a positive byte count, 0 when a random-access device has no more or a wait brings
// nothing, and -1 after setting m_problem. An empty read from a sequential device need not be the
// end, so it is waited on and read again.
qint64 XmltvByteStream::readRaw(char *into, qint64 capacity)
{
    for (;;) {
        const qint64 n = m_source.read(into, capacity);
        if (n > 0)
            return n;
        if (n < 0) {
            m_problem = QStringLiteral("reading the guide failed: %1").arg(m_source.errorString());
            return -1;
        }
        if (!m_source.isSequential() || !m_source.waitForReadyRead(kReadWaitMs))
            return 0;
    }
}

bool XmltvByteStream::next(QByteArray &chunk)
{
    if (m_finished)
        return false;
    if (!m_started) {
        m_started = true;
        // Two bytes decide the kind; a device may hand them out one at a time.
        m_pending.resize(kRawChunk);
        qint64 have = 0;
        while (have < 2) {
            const qint64 n = readRaw(m_pending.data() + have, kRawChunk - have);
            if (n <= 0)
                break;
            have += n;
        }
        m_pending.resize(have);
        if (startsWithGzipMagic(m_pending.constData(), have)) {
            m_inflater = std::make_unique<Inflater>();
            // 15 + 32: the largest window, and a gzip or zlib header recognised automatically.
            if (inflateInit2(&m_inflater->zs, 15 + 32) != Z_OK) {
                m_problem = QStringLiteral("cannot start decompressing the guide");
                m_finished = true;
                return false;
            }
            m_inflater->initialised = true;
            m_inflater->input = std::move(m_pending);
            m_pending = QByteArray();
            m_inflater->zs.next_in = reinterpret_cast<Bytef *>(m_inflater->input.data());
            m_inflater->zs.avail_in = uInt(m_inflater->input.size());
        } else if (have > 0) {
            // The sniffed bytes are the start of the document, so they go out as the first chunk.
            chunk = std::move(m_pending);
            m_pending = QByteArray();
            return true;
        } else {
            m_finished = true;
            return false;
        }
    }
    if (m_inflater)
        return nextInflated(chunk);

    chunk.resize(kRawChunk);
    const qint64 n = readRaw(chunk.data(), kRawChunk);
    if (n <= 0) {
        chunk.clear();
        m_finished = true;
        return false;
    }
    chunk.resize(n);
    return true;
}

// Loops until inflate() has written something, then returns that much, up to 256 KiB. The end of
// the data or damage sets m_finished, but the call still returns true if it produced bytes.
bool XmltvByteStream::nextInflated(QByteArray &chunk)
{
    Inflater &in = *m_inflater;
    z_stream &zs = in.zs;
    chunk.resize(kInflatedChunk);
    zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
    zs.avail_out = uInt(kInflatedChunk);

    const auto refill = [&](bool keepUnread) {
        // Keeps what zlib has not taken yet in front of the new bytes.
        const QByteArray unread = keepUnread ? QByteArray(reinterpret_cast<const char *>(zs.next_in), zs.avail_in)
                                             : QByteArray();
        // unread has to be a copy: next_in points into this buffer, and resizing may move it.
        in.input.resize(unread.size() + kRawChunk);
        std::memcpy(in.input.data(), unread.constData(), size_t(unread.size()));
        const qint64 n = readRaw(in.input.data() + unread.size(), kRawChunk);
        if (n <= 0)
            in.inputEnded = true;
        in.input.resize(unread.size() + std::max<qint64>(n, 0));
        zs.next_in = reinterpret_cast<Bytef *>(in.input.data());
        zs.avail_in = uInt(in.input.size());
        return n > 0;
    };

    while (zs.avail_out == uInt(kInflatedChunk)) {
        if (zs.avail_in == 0 && !in.inputEnded)
            refill(false);
        if (zs.avail_in == 0 && in.inputEnded) {
            // A device error already recorded by readRaw() is the real cause and is not
            // overwritten.
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("the compressed guide ends early");
            m_finished = true;
            break;
        }
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // Several gzip members one after another make one document; anything else after
            // the end is ignored.
            while (zs.avail_in < 2 && !in.inputEnded)
                refill(true);
            if (startsWithGzipMagic(reinterpret_cast<const char *>(zs.next_in), zs.avail_in)) {
                // The reset leaves next_in where it is, so decoding goes on at the next member: in
                // this call if nothing was produced yet, otherwise in the next one.
                inflateReset(&zs);
                continue;
            }
            m_finished = true;
            break;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            continue; // wants more input
        if (rc != Z_OK) {
            m_problem = QStringLiteral("the compressed guide is damaged (%1)")
                            .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error"));
            m_finished = true;
            break;
        }
    }
    const qint64 produced = kInflatedChunk - qint64(zs.avail_out);
    chunk.resize(produced);
    return produced > 0;
}
