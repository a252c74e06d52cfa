#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

struct ActiveSource;
struct Episode;
struct PlayerRequest;
struct SeriesItem;

namespace SeriesPlayback {

// "series:" + series id + ":" + episode id.
QString progressKey(const QString &seriesId, const QString &episodeId);
// The request for episode `row` of a season's episode list, with the whole list so that the
// player can go on to the next episode. The image is the episode's, else the series' cover.
PlayerRequest episodeRequest(const ActiveSource &source, const SeriesItem &series, qint64 seasonNumber,
                             const std::vector<Episode> &episodes, size_t row, qint64 startSeconds);

} // namespace SeriesPlayback

// What the series screens do beyond showing state: an episode's progress key, its player
// request (the stream URL is made here, so a password never passes through QML) and the series
// as a favorite.
//   PlayerLauncher.openPlayer(SeriesActions.episodeRequest(details.series, season, row, 0))
class SeriesActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SeriesActions(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString progressKey(const QString &seriesId, const QString &episodeId);
    // `series` is a series map as the states give it, `season` a season map of the details
    // ("number", "name", "episodes"). Null without an active source or with a row outside
    // the season.
    Q_INVOKABLE static QVariant episodeRequest(const QVariantMap &series, const QVariantMap &season, int row,
                                               qint64 startSeconds);
    // The series as a favorite (the roles FavoritesState.toggle reads).
    Q_INVOKABLE static QVariantMap favoriteRef(const QVariantMap &series);
};
