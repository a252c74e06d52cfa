/*
 * Presents a movie or series model in a chosen order without moving its records: m_rows maps each
 * row to a source row, and data() reads through it. A new source, changed source rows or another
 * option lead to resort(), where orderOf() picks the typed list and apply() installs the finished
 * order. Short lists are sorted at once, longer ones on a pool thread, with m_generation telling
 * current results from overtaken ones.
 */
#include "state/catalogue/ContentSortModel.h"

#include "core/utils/Futures.h"
#include "state/core/RecordRoles.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <numeric>

namespace {

// The order of whatever the model holds, computed by `run` (at once or on a worker).
template <typename Run>
bool orderOf(RecordListModelBase *model, ContentSortOption option, Run &&run)
{
    if (auto *movies = dynamic_cast<VodItemListModel *>(model)) {
        if (auto items = movies->items())
            run(items->size(), [items, option] { return ContentSort::order(*items, option); });
        else
            run(0, [] { return std::vector<int>(); });
        return true;
    }
    if (auto *series = dynamic_cast<SeriesItemListModel *>(model)) {
        if (auto items = series->items())
            run(items->size(), [items, option] { return ContentSort::order(*items, option); });
        else
            run(0, [] { return std::vector<int>(); });
        return true;
    }
    // Reached for a null model or one of another type; a known model without items returns true
    // with an empty order instead.
    return false;
}

ContentSortOption optionOrPlaylist(const QString &key)
{
    // An unknown key falls back to the delivered order.
    return ContentSort::fromKey(key).value_or(ContentSortOption::playlistOrder);
}

} // namespace

QStringList ContentSortInfo::options()
{
    QStringList keys;
    for (ContentSortOption option : ContentSort::allOptions)
        keys << ContentSort::key(option);
    return keys;
}

QString ContentSortInfo::label(const QString &option)
{
    const auto parsed = ContentSort::fromKey(option);
    return parsed ? ContentSort::label(*parsed) : QString();
}

QVariantList ContentSortInfo::sortedRows(QObject *model, const QString &option)
{
    QVariantList out;
    // Ignores the size and sorts on the calling thread, however long the list is.
    orderOf(qobject_cast<RecordListModelBase *>(model), optionOrPlaylist(option), [&](size_t, auto compute) {
        const std::vector<int> rows = compute();
        out.reserve(qsizetype(rows.size()));
        for (int row : rows)
            out.append(row);
    });
    return out;
}

ContentSortModel::ContentSortModel(QObject *parent) : RecordListModelBase(parent) {}

// Pending continuations hold the same flag and check it before they touch the model.
ContentSortModel::~ContentSortModel()
{
    *m_alive = false;
}

void ContentSortModel::setSource(RecordListModelBase *source)
{
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        // Record models change only by a reset: a new immutable list.
        connect(m_source, &QAbstractItemModel::modelReset, this, [this] { resort(true); });
        connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] { resort(true); });
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this] { resort(true); });
        // Changed source rows may be scattered over the sorted order, so the whole range is
        // reported. The order itself stays as it was.
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    if (!m_rows.empty())
                        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
                });
        connect(m_source, &QObject::destroyed, this, [this] { resort(true); });
    }
    resort(true);
    Q_EMIT sourceChanged();
}

void ContentSortModel::setSortOption(const QString &option)
{
    const ContentSortOption next = optionOrPlaylist(option);
    if (next == m_option)
        return;
    m_option = next;
    // The list is the same, so the old rows still point at valid items and stay visible until a
    // long sort finishes.
    resort(false);
    Q_EMIT sortOptionChanged();
}

void ContentSortModel::resort(bool sourceReplaced)
{
    // Counted for short sorts too: if sort 4 is still on a worker when sort 5 applies at once, the
    // late result of 4 no longer matches and is dropped.
    const quint64 generation = ++m_generation;
    const bool known = orderOf(m_source.data(), m_option, [&](size_t size, auto compute) {
        if (size <= kSyncLimit) {
            apply(compute());
            return;
        }
        if (sourceReplaced)
            apply({}); // the old rows name items of a list that is gone
        // Must follow the apply() above, which ends by clearing the sorting flag.
        setSorting(true);
        auto alive = m_alive;
        auto future = QtConcurrent::run(QThreadPool::globalInstance(), std::move(compute));
        // Passing this as context runs the continuation in the model's thread, where m_rows may be
        // changed.
        future.then(this, [this, alive, generation](QFuture<std::vector<int>> done) {
            if (!*alive || generation != m_generation)
                return;
            apply(Futures::takeResult(done));
        });
    });
    if (!known)
        apply({});
}

void ContentSortModel::apply(std::vector<int> rows)
{
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    setSorting(false);
    // Another order of equally many rows needs only the reset.
    if (int(m_rows.size()) != before)
        Q_EMIT countChanged();
}

void ContentSortModel::setSorting(bool sorting)
{
    if (sorting == m_sorting)
        return;
    m_sorting = sorting;
    Q_EMIT sortingChanged();
}

int ContentSortModel::sourceRow(int row) const
{
    // With m_rows {2, 0, 1}, row 0 gives 2 and row 3 gives -1.
    return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)] : -1;
}

int ContentSortModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContentSortModel::data(const QModelIndex &index, int role) const
{
    const int row = sourceRow(index.row());
    if (row < 0 || !m_source)
        return {};
    return m_source->data(m_source->index(row, 0), role);
}

QHash<int, QByteArray> ContentSortModel::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}
