#pragma once

#include "state/core/RecordListModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the browsing screens need from the catalogue beyond watching it: the player request for
// a channel or a saved progress entry (stream URLs are built here, never in QML, so a password
// never passes through a screen), the catalogue refresh, and the small derived values of the
// home screen that must not walk a big list in JavaScript.
//   PlayerLauncher.openPlayer(BrowseActions.channelRequest(channels.model, row))
class BrowseActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit BrowseActions(QObject *parent = nullptr) : QObject(parent) {}

    // The request for the channel at `row` of a live channel list model, with the whole list as
    // the player's channel list (shared, not copied). Null without an active source or a row.
    Q_INVOKABLE QVariant channelRequest(RecordListModelBase *channels, int row) const;
    // The request that plays the programme from `start` to `stop` (UTC Unix seconds, as the guide
    // shows it) of the channel at `row` from its archive; one on air now plays from its
    // beginning. Null when the archive does not hold it, or without an active source or a row.
    Q_INVOKABLE QVariant catchupRequest(RecordListModelBase *channels, int row, qint64 start, qint64 stop,
                                        const QString &title) const;
    // Whether that programme can be played from the archive now; `fromBeginning` for the one on air.
    Q_INVOKABLE bool catchupPlayable(RecordListModelBase *channels, int row, qint64 start, qint64 stop,
                                     bool fromBeginning) const;
    // The request that resumes a Continue Watching entry (a map of its fields) at its position;
    // the stream URL is built again from the playback id. Null without an active source.
    Q_INVOKABLE QVariant resumeRequest(const QVariantMap &entry) const;
    // The request that plays a saved channel reference (a search result or a favorite, as a map
    // of its roles) at once, without a channel list. Null without an active source or for a
    // reference that is not a live channel.
    Q_INVOKABLE QVariant mediaRefRequest(const QVariantMap &ref) const;
    // What a details screen opens for a movie or series reference: the movie or series record
    // as a map of its roles ("mp4" for a movie without an extension). Empty for a channel.
    Q_INVOKABLE QVariantMap detailsRecord(const QVariantMap &ref) const;
    // Discards the cached catalogue of the active source and reloads every watched list.
    Q_INVOKABLE void syncActiveSourceContent() const;

    // Rows of a movie or series list model, newest first (by `added` or `lastModified`, items
    // without a date last), at most `limit` of them, leaving out the items of the categories in
    // `hiddenCategoryIds` (`ParentalControlState.hiddenCategoryIds`).
    Q_INVOKABLE QVariantList newestRows(RecordListModelBase *items, int limit,
                                        const QStringList &hiddenCategoryIds = {}) const;
    // The logo of the first channel outside `hiddenCategoryIds` that has one; empty when none has.
    Q_INVOKABLE QString firstChannelLogo(RecordListModelBase *channels, const QStringList &hiddenCategoryIds = {}) const;
};
