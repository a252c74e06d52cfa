/*
 * Ties QML elements to the guide, search and favorites states. Setters ignore an equal value; a
 * new one is stored and signalled, and the watching elements then call argumentChanged(). Their
 * rebind() picks the state for the present argument and registers a callback that fills the models
 * or the status. The favorite element stands apart: it recomputes one bool from the notifier when
 * its key or the favorites change.
 */
#include "state/catalogue/BrowseElements.h"

#include "state/local/FavoritesNotifier.h"

void ShortEpgStateElement::setStreamId(const QString &id)
{
    if (id == m_streamId)
        return;
    m_streamId = id;
    Q_EMIT streamIdChanged();
    argumentChanged();
}

void ShortEpgStateElement::rebind()
{
    if (!context() || !context()->epg)
        return;
    if (m_streamId.isEmpty()) {
        // A reused cell without a channel: the last channel's guide goes, and its watch with it.
        release();
        m_model.setItems(nullptr);
        // No state callback runs on this path, so the status and the signal that makes nowPlaying
        // read again are given by hand.
        setStatus(false, QString(), false);
        Q_EMIT valueChanged();
        return;
    }
    watch(context()->epg->shortEpg(m_streamId), [this](const auto &state) { m_model.setItems(state.valuePtr()); });
}

QVariantMap ShortEpgStateElement::nowPlaying() const
{
    if (!m_model.items())
        return {};
    // Looked up on each read and not stored; valueChanged tells bindings when to read again.
    const auto program = EpgListX::nowPlayingOrNull(*m_model.items());
    return program ? toVariantMap(*program) : QVariantMap();
}

QString ShortEpgStateElement::nowPlayingTitle() const
{
    return nowPlaying().value(QStringLiteral("title")).toString();
}

void SearchResultsStateElement::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    argumentChanged();
}

void SearchResultsStateElement::rebind()
{
    if (!context() || !context()->search)
        return;
    auto state = context()->search->results(m_query);
    // Taken before the move below empties `state`; the callbacks use this plain pointer, and
    // holdNode() receives the ownership.
    auto *raw = state.get();
    holdNode(
        std::move(state), [raw] { raw->refresh(); },
        [this, raw] {
            const auto &results = raw->results();
            std::vector<MediaRef> live;
            std::vector<MediaRef> vod;
            std::vector<MediaRef> series;
            // One pass in result order keeps the ranking within each kind: live A, movie B, live C
            // give live [A, C] and vod [B].
            for (const MediaRef &ref : *results) {
                switch (ref.kind) {
                case ContentKind::Live:
                    live.push_back(ref);
                    break;
                case ContentKind::Vod:
                    vod.push_back(ref);
                    break;
                case ContentKind::Series:
                    series.push_back(ref);
                    break;
                }
            }
            m_all.setItems(results);
            m_live.setItems(std::make_shared<const std::vector<MediaRef>>(std::move(live)));
            m_vod.setItems(std::make_shared<const std::vector<MediaRef>>(std::move(vod)));
            m_series.setItems(std::make_shared<const std::vector<MediaRef>>(std::move(series)));
            setStatus(false, QString(), true);
            Q_EMIT valueChanged();
        });
}

void SearchCatalogLoadingStateElement::rebind()
{
    if (!context() || !context()->search)
        return;
    // Kept as a member because value() asks it for loading() on each read.
    m_catalog = context()->search->catalog();
    holdNode(
        m_catalog, [this] { m_catalog->refresh(); },
        [this] {
            setStatus(m_catalog->loading(), QString(), true);
            Q_EMIT valueChanged();
        });
}

IsFavoriteStateElement::IsFavoriteStateElement(QObject *parent) : QObject(parent)
{
    // The only place that connects, so the context and its favorites must exist before the element
    // is created.
    if (StateContext *c = StateContext::current(); c && c->favorites)
        connect(c->favorites, &FavoritesNotifier::changed, this, &IsFavoriteStateElement::update);
}

void IsFavoriteStateElement::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
    update();
}

void IsFavoriteStateElement::update()
{
    StateContext *c = StateContext::current();
    const bool value = c && c->favorites && c->favorites->isFavorite(m_key);
    // Signals only a real flip, so bindings stay quiet when a new key gives the same answer.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}
