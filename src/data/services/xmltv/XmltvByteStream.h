#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

// The uncompressed bytes of a guide document, a chunk at a time, from a device that holds either
// the XML itself or its gzip (or zlib) compression, told apart by the first two bytes.
class XmltvByteStream {
public:
    explicit XmltvByteStream(QIODevice &source);
    ~XmltvByteStream();
    XmltvByteStream(const XmltvByteStream &) = delete;
    XmltvByteStream &operator=(const XmltvByteStream &) = delete;

    // The next piece of the document into `chunk` (replacing it); false at the end of the data
    // or on an error, after which problem() says which.
    bool next(QByteArray &chunk);

    // Empty when the data ended cleanly.
    const QString &problem() const { return m_problem; }
    bool compressed() const { return m_inflater != nullptr; }

private:
    struct Inflater;

    qint64 readRaw(char *into, qint64 capacity);
    bool nextInflated(QByteArray &chunk);

    QIODevice &m_source;
    std::unique_ptr<Inflater> m_inflater;
    QByteArray m_pending; // bytes read while sniffing, not handed out yet
    QString m_problem;
    bool m_started = false;
    bool m_finished = false;
};
