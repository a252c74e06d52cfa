#pragma once

#include "data/services/xmltv/XmltvGuideReader.h"

#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// What the scanner hands out while it walks a guide document; the reader decides what to keep.
class XmltvScanSink {
public:
    virtual ~XmltvScanSink() = default;
    // Whether <channel> elements are read at all (only name matching needs them).
    virtual bool wantsChannels() const = 0;
    virtual void channel(const QString &id, const QStringList &displayNames) = 0;
    // Called with a programme's attributes before its content; false skips the content.
    virtual bool wantsProgramme(const QString &channelId, qint64 startUtc, std::optional<qint64> stopUtc) = 0;
    // The programme last accepted, with its first title and first description.
    virtual void programme(XmltvProgramme &&programme, QString &&description) = 0;
};

struct XmltvScanOutcome {
    qint64 bytesRead = 0; // uncompressed
    bool complete = false;
    QString problem;
};

// Walks the document from `source` (plain or compressed) a chunk at a time. A programme without
// a channel or with a start that is not a time is passed over; a stop that is not a time counts
// as no stop. Stops at the end of the document, at the first error in the XML or when the data
// runs out, and says which.
XmltvScanOutcome scanXmltv(QIODevice &source, XmltvScanSink &sink);
