#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

struct ActiveSource;
struct PlayerRequest;
struct VodItem;

namespace VodPlayback {

// "vod:" followed by the movie's stream id.
QString progressKey(const VodItem &movie);
// The player request for a movie, from `startSeconds` (0: the beginning).
PlayerRequest movieRequest(const ActiveSource &source, const VodItem &movie, qint64 startSeconds);
// The video site's watch page for a trailer reference as the server sent it; the reference is
// only ever the encoded value of "v", so "&", "/" or "#" in it cannot add a parameter, a path
// or a fragment. Empty for a blank reference.
QUrl trailerUrl(const QString &reference);

} // namespace VodPlayback

// What the movie screens do beyond showing state: the player request (the stream URL is made
// here, so a password never passes through QML), the favorite reference and the trailer page.
//   PlayerLauncher.openPlayer(VodActions.movieRequest(details.item, 0))
class VodActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit VodActions(QObject *parent = nullptr) : QObject(parent) {}

    // `movie` is a movie map as the list and details states give it.
    Q_INVOKABLE static QString progressKey(const QVariantMap &movie);
    // Null without an active source.
    Q_INVOKABLE static QVariant movieRequest(const QVariantMap &movie, qint64 startSeconds);
    // The movie as a favorite (the roles FavoritesState.toggle reads).
    Q_INVOKABLE static QVariantMap favoriteRef(const QVariantMap &movie);
    Q_INVOKABLE static QUrl trailerUrl(const QString &reference);
    // Opens the trailer page in the system's browser; false for a blank reference. Whether a
    // browser took it is not known.
    Q_INVOKABLE static bool openTrailer(const QString &reference);
};
