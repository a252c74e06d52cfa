#pragma once

#include "state/catalogue/ContentSort.h"
#include "state/core/RecordListModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// The sort options for QML: `ContentSort.options` in menu order, `ContentSort.label(option)`,
// and `ContentSort.sortedRows(model, option)` for a one-off order of a movie or series model.
class ContentSortInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList options READ options CONSTANT)
    Q_PROPERTY(QString defaultOption READ defaultOption CONSTANT)
    QML_NAMED_ELEMENT(ContentSort)
    QML_SINGLETON

public:
    using QObject::QObject;

    static QStringList options();
    static QString defaultOption() { return ContentSort::key(ContentSort::defaultOption); }
    Q_INVOKABLE static QString label(const QString &option);
    // Source rows in sorted order; an empty list for a model that holds neither movies nor series.
    Q_INVOKABLE static QVariantList sortedRows(QObject *model, const QString &option);
};

// A movie or series list model shown in a chosen sort order, e.g.
//   ContentSortModel { id: sorted; source: movies.model; sortOption: "dateAdded" }
//   GridView { model: sorted }
// The source is never reordered. Large lists are sorted on a worker: while a new source is being
// sorted the model is empty and `sorting` is true; when only the option changes the previous
// order stays until the new one is ready.
class ContentSortModel : public RecordListModelBase {
    Q_OBJECT
    Q_PROPERTY(RecordListModelBase *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString sortOption READ sortOption WRITE setSortOption NOTIFY sortOptionChanged)
    Q_PROPERTY(bool sorting READ sorting NOTIFY sortingChanged)
    QML_ELEMENT

public:
    // Lists up to this size are sorted at once on the UI thread.
    static constexpr size_t kSyncLimit = 20000;

    explicit ContentSortModel(QObject *parent = nullptr);
    ~ContentSortModel() override;

    RecordListModelBase *source() const { return m_source; }
    void setSource(RecordListModelBase *source);
    QString sortOption() const { return ContentSort::key(m_option); }
    void setSortOption(const QString &option);
    bool sorting() const { return m_sorting; }

    // The source row shown at `row`, or -1.
    Q_INVOKABLE int sourceRow(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void sortOptionChanged();
    void sortingChanged();

private:
    void resort(bool sourceReplaced);
    void apply(std::vector<int> rows);
    void setSorting(bool sorting);

    QPointer<RecordListModelBase> m_source;
    ContentSortOption m_option = ContentSort::defaultOption;
    std::vector<int> m_rows;
    bool m_sorting = false;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
