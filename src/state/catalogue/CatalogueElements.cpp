/*
 * Connects the QML catalogue elements to CatalogueStates. Each rebind() asks the catalogue for the
 * state that fits the element's kind, category or item, and registers a callback that passes the
 * result on to a model, a map or the status. Setters skip an equal value, and otherwise store it
 * and signal before they call argumentChanged(). The detailsToVariantMap() overloads turn detail
 * records into the maps that the details elements expose.
 */
#include "state/catalogue/CatalogueElements.h"

#include <QVariantList>

namespace {

// Passes the state's own value pointer to the model, so a long list is not copied here.
template <typename Record>
void showList(RecordListModel<Record> &model, const LoadState<std::vector<Record>> &state)
{
    model.setItems(state.valuePtr());
}

} // namespace

CategoriesStateElement::CategoriesStateElement(ContentKind kind, QObject *parent)
    : WatchElement(parent), m_kind(kind)
{
}

void CategoriesStateElement::rebind()
{
    // Without a context or a catalogue nothing is watched and the model stays as it is; every
    // rebind() in these elements opens with this check.
    if (!context() || !context()->catalogue)
        return;
    watch(context()->catalogue->categories(m_kind), [this](const auto &state) { showList(m_model, state); });
}

void CatalogueListElement::setCategoryId(const QVariant &id)
{
    if (id == m_categoryId)
        return;
    m_categoryId = id;
    Q_EMIT categoryIdChanged();
    argumentChanged();
}

CatalogueStates::CategoryKey CatalogueListElement::categoryKey() const
{
    // Undefined and null both select the whole catalogue. Other values go through toString(), so
    // the number 12 selects the category "12".
    if (!m_categoryId.isValid() || m_categoryId.isNull())
        return std::nullopt;
    return m_categoryId.toString();
}

void LiveChannelsStateElement::rebind()
{
    if (!context() || !context()->catalogue)
        return;
    watch(context()->catalogue->liveChannels(categoryKey()), [this](const auto &state) { showList(m_model, state); });
}

int LiveChannelsStateElement::indexOfStream(const QString &streamId) const
{
    // Scans from the top, so a stream id listed twice gives its first row.
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (const LiveChannel *channel = m_model.at(row); channel && channel->streamId == streamId)
            return row;
    }
    return -1;
}

void VodItemsStateElement::rebind()
{
    if (!context() || !context()->catalogue)
        return;
    watch(context()->catalogue->vodItems(categoryKey()), [this](const auto &state) { showList(m_model, state); });
}

void SeriesItemsStateElement::rebind()
{
    if (!context() || !context()->catalogue)
        return;
    watch(context()->catalogue->seriesItems(categoryKey()), [this](const auto &state) { showList(m_model, state); });
}

CategoryCountsStateElement::CategoryCountsStateElement(ContentKind kind, QObject *parent)
    : WatchElement(parent), m_kind(kind)
{
}

void CategoryCountsStateElement::rebind()
{
    if (!context() || !context()->catalogue)
        return;
    auto state = context()->catalogue->categoryCounts(m_kind);
    // This second reference is what counts(), categoryIds() and countFor() read; the first one is
    // moved into holdNode() below.
    m_state = state;
    auto *raw = state.get();
    holdNode(
        std::move(state), [raw] { raw->refresh(); },
        [this, raw] {
            // An error gives its text and a false last argument, a success an empty text and true.
            setStatus(false, raw->error() ? errorText(raw->error()) : QString(), !raw->error());
            Q_EMIT valueChanged();
        });
}

QVariantMap CategoryCountsStateElement::counts() const
{
    // A QVariantMap sorts by key, so the order of the categories is lost here; categoryIds() keeps
    // it.
    QVariantMap map;
    if (m_state) {
        for (const auto &[id, count] : m_state->counts())
            map.insert(id, count);
    }
    return map;
}

QStringList CategoryCountsStateElement::categoryIds() const
{
    QStringList ids;
    if (m_state) {
        for (const auto &entry : m_state->counts())
            ids.append(entry.first);
    }
    return ids;
}

int CategoryCountsStateElement::countFor(const QString &categoryId) const
{
    // 0 also stands for "no state bound yet", not just for a category without items.
    return m_state ? m_state->countFor(categoryId) : 0;
}

QVariantMap detailsToVariantMap(const VodDetails &details)
{
    QVariantMap map;
    map.insert(QStringLiteral("item"), toVariantMap(details.item));
    map.insert(QStringLiteral("plot"), details.plot);
    map.insert(QStringLiteral("cast"), details.cast);
    map.insert(QStringLiteral("director"), details.director);
    map.insert(QStringLiteral("genre"), details.genre);
    map.insert(QStringLiteral("releaseDate"), details.releaseDate);
    map.insert(QStringLiteral("duration"), details.duration);
    // A missing URL is stored as an invalid QVariant, which QML sees as undefined; the key is
    // there either way.
    map.insert(QStringLiteral("backdropUrl"), details.backdropUrl ? QVariant(*details.backdropUrl) : QVariant());
    map.insert(QStringLiteral("youtubeTrailer"),
               details.youtubeTrailer ? QVariant(*details.youtubeTrailer) : QVariant());
    return map;
}

QVariantMap detailsToVariantMap(const SeriesDetails &details)
{
    QVariantMap map;
    map.insert(QStringLiteral("series"), toVariantMap(details.series));
    map.insert(QStringLiteral("cast"), details.cast);
    QVariantList seasons;
    for (const Season &season : details.seasons)
        seasons.append(toVariantMap(season));
    map.insert(QStringLiteral("seasons"), seasons);
    return map;
}

void VodDetailsStateElement::setItem(const QVariantMap &item)
{
    if (item == m_item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
    argumentChanged();
}

void VodDetailsStateElement::rebind()
{
    // An empty map names no movie, so no details are asked for.
    if (!context() || !context()->catalogue || m_item.isEmpty())
        return;
    // The map from QML is turned back into a record, because the catalogue takes records and not
    // maps.
    watch(context()->catalogue->vodDetails(RecordFromVariant::vodItem(m_item)), [this](const auto &state) {
        m_value = state.hasValue() ? detailsToVariantMap(state.value()) : QVariantMap();
    });
}

void SeriesDetailsStateElement::setItem(const QVariantMap &item)
{
    if (item == m_item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
    argumentChanged();
}

void SeriesDetailsStateElement::rebind()
{
    if (!context() || !context()->catalogue || m_item.isEmpty())
        return;
    watch(context()->catalogue->seriesDetails(RecordFromVariant::seriesItem(m_item)), [this](const auto &state) {
        // Emptied whenever the state has no value, so the seasons of an earlier result are not
        // left standing.
        m_value = state.hasValue() ? detailsToVariantMap(state.value()) : QVariantMap();
    });
}
