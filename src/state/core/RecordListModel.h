#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <memory>
#include <vector>

// Roles of one record type: `names()` gives the role names (the record's field names) and
// `data(record, role)` the value. Specialised next to each record's model in RecordRoles.h.
template <typename Record>
struct RecordRoles;

// Base of every record list model, so QML and C++ can ask for any row as a map.
class RecordListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    // Every role of one row, by role name; an empty map outside the rows.
    Q_INVOKABLE QVariantMap get(int row) const;
    // The row whose role `roleName` holds `value`, looked for outward from row `near` (items of
    // a list fetched again seldom move far); -1 when no row does.
    Q_INVOKABLE int rowWith(const QString &roleName, const QVariant &value, int near = 0) const;

Q_SIGNALS:
    void countChanged();
};

// A read-only list model over a shared, immutable vector of plain records: no copy of the
// records, no QObject per item. Replacing the vector resets the model.
template <typename Record>
class RecordListModel : public RecordListModelBase {
public:
    using Items = std::shared_ptr<const std::vector<Record>>;

    explicit RecordListModel(QObject *parent = nullptr) : RecordListModelBase(parent) {}

    void setItems(Items items)
    {
        if (items == m_items)
            return;
        const int before = rowCount();
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        if (rowCount() != before)
            Q_EMIT countChanged();
    }

    const Items &items() const { return m_items; }
    const Record *at(int row) const
    {
        return m_items && row >= 0 && size_t(row) < m_items->size() ? &(*m_items)[size_t(row)] : nullptr;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_items ? 0 : int(m_items->size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const Record *record = at(index.row());
        return record ? RecordRoles<Record>::data(*record, role) : QVariant();
    }

    QHash<int, QByteArray> roleNames() const override { return RecordRoles<Record>::names(); }

private:
    Items m_items;
};
