#pragma once

#include "state/catalogue/EpgStates.h"
#include "state/core/RecordRoles.h"
#include "state/search/SearchStates.h"
#include "state/core/WatchElement.h"

#include <QVariantMap>

// The short guide of one channel: `ShortEpgState { streamId: model.streamId }`.
class ShortEpgStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY streamIdChanged)
    Q_PROPERTY(RecordListModelBase *model READ model CONSTANT)
    Q_PROPERTY(QVariantMap nowPlaying READ nowPlaying NOTIFY valueChanged)
    Q_PROPERTY(QString nowPlayingTitle READ nowPlayingTitle NOTIFY valueChanged)
    QML_NAMED_ELEMENT(ShortEpgState)

public:
    explicit ShortEpgStateElement(QObject *parent = nullptr) : WatchElement(parent) {}
    QString streamId() const { return m_streamId; }
    void setStreamId(const QString &id);
    RecordListModelBase *model() { return &m_model; }
    // The programme on air, or an empty map.
    QVariantMap nowPlaying() const;
    QString nowPlayingTitle() const;

Q_SIGNALS:
    void streamIdChanged();

protected:
    void rebind() override;

private:
    QString m_streamId;
    EpgProgramListModel m_model;
};

// Search over the whole catalogue: `SearchResultsState { query: screen.query }`. Besides the
// combined results it offers one model per kind, in result order.
class SearchResultsStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(RecordListModelBase *model READ model CONSTANT)
    Q_PROPERTY(RecordListModelBase *liveModel READ liveModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *vodModel READ vodModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *seriesModel READ seriesModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY valueChanged)
    QML_NAMED_ELEMENT(SearchResultsState)

public:
    explicit SearchResultsStateElement(QObject *parent = nullptr) : WatchElement(parent) {}
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    RecordListModelBase *model() { return &m_all; }
    RecordListModelBase *liveModel() { return &m_live; }
    RecordListModelBase *vodModel() { return &m_vod; }
    RecordListModelBase *seriesModel() { return &m_series; }
    int count() const { return m_all.rowCount(); }

Q_SIGNALS:
    void queryChanged();

protected:
    void rebind() override;

private:
    QString m_query;
    MediaRefListModel m_all;
    MediaRefListModel m_live;
    MediaRefListModel m_vod;
    MediaRefListModel m_series;
};

// True while any of the three catalogues is loading with no value yet; watching it keeps them
// loaded: `SearchCatalogLoadingState { id: catalogLoading }` then `catalogLoading.value`.
class SearchCatalogLoadingStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)
    QML_NAMED_ELEMENT(SearchCatalogLoadingState)

public:
    explicit SearchCatalogLoadingStateElement(QObject *parent = nullptr) : WatchElement(parent) {}
    bool value() const { return m_catalog && m_catalog->loading(); }

protected:
    void rebind() override;

private:
    std::shared_ptr<SearchCatalog> m_catalog;
};

// Whether one item is a favorite: `IsFavoriteState { key: "vod:" + movie.streamId }`.
class IsFavoriteStateElement : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)
    QML_NAMED_ELEMENT(IsFavoriteState)

public:
    explicit IsFavoriteStateElement(QObject *parent = nullptr);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool value() const { return m_value; }

Q_SIGNALS:
    void keyChanged();
    void valueChanged();

private:
    void update();

    QString m_key;
    bool m_value = false;
};
