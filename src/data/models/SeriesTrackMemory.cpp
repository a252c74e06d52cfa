/*
 * Works on a list whose order is its only record of age: remember moves the entry it touches to
 * the back, and both it and fromVariant trim from the front once kLimit is passed. toVariant
 * writes that order unchanged and fromVariant reads it back, so the age of entries survives a save
 * and reload. Stored data of the wrong shape is skipped instead of raising an error.
 */
#include "data/models/SeriesTrackMemory.h"

#include <QVariantMap>

#include <algorithm>

namespace SeriesTrackMemory {

namespace {

std::optional<Choice> choiceFrom(const QVariant &value)
{
    // The type is compared exactly, so a missing key or a plain text yields none, not an empty
    // choice.
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    Choice c;
    c.language = map.value(QStringLiteral("language")).toString();
    c.title = map.value(QStringLiteral("title")).toString();
    c.off = map.value(QStringLiteral("off")).toBool();
    // Without a language or title the map names no track, so it counts only when it says "off".
    if (!c.off && c.language.isEmpty() && c.title.isEmpty())
        return std::nullopt;
    return c;
}

QVariant toValue(const std::optional<Choice> &choice)
{
    if (!choice)
        return {};
    return QVariantMap{{QStringLiteral("language"), choice->language},
                       {QStringLiteral("title"), choice->title},
                       {QStringLiteral("off"), choice->off}};
}

} // namespace

QString keyFor(const QString &accountId, const QString &seriesId)
{
    return accountId + QLatin1Char('|') + seriesId;
}

std::vector<Entry> fromVariant(const QVariant &stored)
{
    std::vector<Entry> out;
    if (stored.metaType().id() != QMetaType::QVariantList)
        return out;
    for (const QVariant &item : stored.toList()) {
        if (item.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = item.toMap();
        Entry e;
        e.key = map.value(QStringLiteral("key")).toString();
        e.audio = choiceFrom(map.value(QStringLiteral("audio")));
        e.subtitle = choiceFrom(map.value(QStringLiteral("subtitle")));
        if (e.key.isEmpty() || (!e.audio && !e.subtitle))
            continue;
        // A key twice (an edited file): the later one counts.
        std::erase_if(out, [&e](const Entry &other) { return other.key == e.key; });
        out.push_back(std::move(e));
    }
    // With 503 entries read, the first 3 go, which are the oldest.
    if (out.size() > kLimit)
        out.erase(out.begin(), out.begin() + qsizetype(out.size() - kLimit));
    return out;
}

QVariantList toVariant(const std::vector<Entry> &entries)
{
    QVariantList list;
    list.reserve(qsizetype(entries.size()));
    for (const Entry &e : entries) {
        QVariantMap map{{QStringLiteral("key"), e.key}};
        // An absent side gets no key at all, and choiceFrom reads the missing key as none again.
        if (e.audio)
            map.insert(QStringLiteral("audio"), toValue(e.audio));
        if (e.subtitle)
            map.insert(QStringLiteral("subtitle"), toValue(e.subtitle));
        list << map;
    }
    return list;
}

const Entry *find(const std::vector<Entry> &entries, const QString &key)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&key](const Entry &e) { return e.key == key; });
    // The pointer refers into the caller's vector and holds only until that vector changes.
    return it == entries.end() ? nullptr : &*it;
}

void remember(std::vector<Entry> &entries, const QString &key, bool subtitle, const Choice &choice)
{
    Entry entry;
    entry.key = key;
    const auto it = std::find_if(entries.begin(), entries.end(), [&key](const Entry &e) { return e.key == key; });
    if (it != entries.end()) {
        // Copied before the erase, which invalidates the iterator. Starting from the old entry
        // keeps the audio choice when only the subtitle is set, and the reverse.
        entry = *it;
        entries.erase(it);
    }
    (subtitle ? entry.subtitle : entry.audio) = choice;
    entries.push_back(std::move(entry));
    if (entries.size() > kLimit)
        entries.erase(entries.begin(), entries.begin() + qsizetype(entries.size() - kLimit));
}

} // namespace SeriesTrackMemory
