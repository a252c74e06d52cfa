/*
 * Builds the track selector's labels and rows from plain track values, with no state kept between
 * calls. The rows function picks the entries for one track type, sends each through that type's
 * label function and marks the one whose id equals the current track's. Label parts that are
 * unknown are left out, and the track id stands in when nothing else is known.
 */
#include "features/player/TrackLabels.h"

#include <QStringList>
#include <QVariantMap>

#include <cmath>

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

QString fallback(const PlayerTrack &track)
{
    return QStringLiteral("Track ") + track.id;
}

QString titleAndLanguage(const PlayerTrack &track)
{
    // Only non-empty parts enter the list, so the separator never leads, trails or doubles.
    QStringList parts;
    if (!track.title.isEmpty())
        parts << track.title;
    if (!track.language.isEmpty())
        parts << track.language;
    return parts.isEmpty() ? fallback(track) : parts.join(kSeparator);
}

QVariantMap row(const QString &id, const QString &label, bool marked)
{
    return {{QStringLiteral("trackId"), id}, {QStringLiteral("label"), label}, {QStringLiteral("marked"), marked}};
}

} // namespace

namespace TrackLabels {

QString video(const PlayerTrack &track, QSize picture)
{
    // Width and height fall back one by one. A default QSize is invalid and counts as 0, which
    // drops the size from the label.
    const int width = track.width > 0 ? track.width : (picture.isValid() ? picture.width() : 0);
    const int height = track.height > 0 ? track.height : (picture.isValid() ? picture.height() : 0);
    QStringList parts;
    if (width > 0 && height > 0)
        parts << QStringLiteral("%1x%2").arg(width).arg(height);
    // Rounds to the nearest whole number, so 23.976 shows as "24fps"; a rate of 0 adds nothing.
    if (track.fps > 0)
        parts << QString::number(std::lround(track.fps)) + QStringLiteral("fps");
    if (!track.codec.isEmpty())
        parts << track.codec.toUpper();
    if (!parts.isEmpty())
        return parts.join(kSeparator);
    return track.title.isEmpty() ? fallback(track) : track.title;
}

QString audio(const PlayerTrack &track)
{
    return titleAndLanguage(track);
}

QString subtitle(const PlayerTrack &track)
{
    return titleAndLanguage(track);
}

QVariantList rows(PlayerTrack::Type type, const PlayerTracks &tracks, const PlayerTrack &current, QSize picture)
{
    QVariantList out;
    const QList<PlayerTrack> &list = tracks.of(type);
    switch (type) {
    case PlayerTrack::Type::Video:
        for (const PlayerTrack &track : list)
            if (!track.isNone())
                out << row(track.id, video(track, picture), track.id == current.id);
        break;
    case PlayerTrack::Type::Audio:
        for (const PlayerTrack &track : list)
            out << row(track.id, audio(track), track.id == current.id);
        break;
    case PlayerTrack::Type::Subtitle:
        // While the choice is automatic, no row is marked.
        out << row(QStringLiteral("no"), QStringLiteral("Off"), current.isNone());
        // The "no" entry already stands above as "Off", so it is skipped here to avoid a second
        // row for it.
        for (const PlayerTrack &track : list)
            if (!track.isNone() && !track.isAuto())
                out << row(track.id, subtitle(track), track.id == current.id);
        break;
    }
    return out;
}

} // namespace TrackLabels
