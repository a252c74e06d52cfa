#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The audio and subtitle tracks chosen during a series, kept per account and series so the next
// episode (and a resume) starts with them; tracks are known by language and title, since the
// index of a track differs from file to file. The most recent series are kept, up to kLimit.
namespace SeriesTrackMemory {

constexpr size_t kLimit = 500;

struct Choice {
    QString language;
    QString title;
    bool off = false; // subtitles turned off
    bool operator==(const Choice &) const = default;
};

struct Entry {
    QString key; // keyFor(account, series)
    std::optional<Choice> audio;
    std::optional<Choice> subtitle;
};

QString keyFor(const QString &accountId, const QString &seriesId);

// Read from the settings box's list; what is not an entry is left out.
std::vector<Entry> fromVariant(const QVariant &stored);
QVariantList toVariant(const std::vector<Entry> &entries);

const Entry *find(const std::vector<Entry> &entries, const QString &key);
// Records one choice; its series becomes the most recent and the oldest beyond kLimit go.
void remember(std::vector<Entry> &entries, const QString &key, bool subtitle, const Choice &choice);

} // namespace SeriesTrackMemory
