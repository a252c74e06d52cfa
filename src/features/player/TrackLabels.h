#pragma once

#include "player/PlayerTrack.h"

#include <QSize>
#include <QString>
#include <QVariantList>

// The rows of the track selector: what each track is called and which one is in use.
namespace TrackLabels {

// "1920x1080 · 25fps · H264" from what the track knows (its size falls back to the picture's);
// its title, or "Track <id>", when it knows none of them.
QString video(const PlayerTrack &track, QSize picture);
// "English · eng" from the title and the language; "Track <id>" without either.
QString audio(const PlayerTrack &track);
QString subtitle(const PlayerTrack &track);

// One column's rows, each { trackId, label, marked }: video without its "no" entry; audio with both
// its automatic and "no" entries; subtitles as "Off" (the "no" entry) and then the media's own.
QVariantList rows(PlayerTrack::Type type, const PlayerTracks &tracks, const PlayerTrack &current, QSize picture);

} // namespace TrackLabels
