#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// One programme of a full guide, times in UTC seconds since the epoch.
struct GuideProgramme {
    qint64 startUtc = 0;
    qint64 stopUtc = 0; // never before startUtc; equal to it when the guide gave no end
    QString title;
    QString description;

    bool operator==(const GuideProgramme &) const = default;
};

// The full programme guide of one account, keyed by the catalogue's stream id. Each channel's
// programmes are sorted by start and never overlap. Immutable once built, so it can be shared
// between threads.
class ProgrammeGuide {
public:
    // Sorts the programmes, drops exact duplicates and trims an overlap by ending the earlier
    // programme where the later one starts.
    void setProgrammes(const QString &streamId, std::vector<GuideProgramme> programmes);

    // Empty when the guide has nothing for the channel.
    const std::vector<GuideProgramme> &programmesOf(const QString &streamId) const;
    // The programme running at `utc` (start <= utc < stop), or nullptr.
    const GuideProgramme *onAirAt(const QString &streamId, qint64 utc) const;
    // The first programme starting after `utc`, or nullptr.
    const GuideProgramme *nextAfter(const QString &streamId, qint64 utc) const;

    bool isEmpty() const { return m_byStream.isEmpty(); }
    qsizetype channelCount() const { return m_byStream.size(); }
    qsizetype programmeCount() const;
    QStringList streamIds() const { return m_byStream.keys(); }

    bool operator==(const ProgrammeGuide &) const = default;

private:
    QHash<QString, std::vector<GuideProgramme>> m_byStream;
};
