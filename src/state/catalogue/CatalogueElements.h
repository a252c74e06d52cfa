/*
 * Declares the elements through which QML watches the catalogue: categories, channels, movies,
 * series, counts per category and details. Base classes carry the shared properties, and small
 * subclasses fix the content kind or the record type and give the QML name. A screen sets an
 * argument such as categoryId or item, rebind() turns it into a state to watch, and the state's
 * callback fills the model or map that the properties expose.
 */
#pragma once

#include "data/models/ContentKind.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/core/RecordRoles.h"
#include "state/core/WatchElement.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// QML elements over the catalogue states, e.g.
//   LiveChannelsState { id: channels; categoryId: sidebar.selectedId }
//   GridView { model: channels.model }

class CategoriesStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(RecordListModelBase *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY valueChanged)
    QML_ANONYMOUS

public:
    // The property is CONSTANT because the model is a member: its address stays the same for the
    // element's life, and only the items inside are exchanged. It dies with the element.
    RecordListModelBase *model() { return &m_model; }
    int count() const { return m_model.rowCount(); }

protected:
    // Protected, so that an element is created only through a subclass that fixes the kind.
    CategoriesStateElement(ContentKind kind, QObject *parent);
    void rebind() override;

private:
    // Set once in the constructor, with no setter or signal, so rebind() asks for the same kind
    // each time.
    ContentKind m_kind;
    CategoryListModel m_model;
};

// Adds just the kind and the QML name; the model and rebind() come from the base, as with the
// movie and series versions below.
class LiveCategoriesStateElement : public CategoriesStateElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiveCategoriesState)
public:
    explicit LiveCategoriesStateElement(QObject *parent = nullptr) : CategoriesStateElement(ContentKind::Live, parent) {}
};

class VodCategoriesStateElement : public CategoriesStateElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(VodCategoriesState)
public:
    explicit VodCategoriesStateElement(QObject *parent = nullptr) : CategoriesStateElement(ContentKind::Vod, parent) {}
};

class SeriesCategoriesStateElement : public CategoriesStateElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(SeriesCategoriesState)
public:
    explicit SeriesCategoriesStateElement(QObject *parent = nullptr)
        : CategoriesStateElement(ContentKind::Series, parent)
    {
    }
};

// A list of one catalogue, of one category or (categoryId left undefined) of all of it.
class CatalogueListElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(QVariant categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(RecordListModelBase *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY valueChanged)
    QML_ANONYMOUS

public:
    // A QVariant and not a QString, so that "left undefined" stays distinct from every category
    // id.
    QVariant categoryId() const { return m_categoryId; }
    void setCategoryId(const QVariant &id);
    // Each subclass owns a model of its own record type; the base reaches it through this call for
    // the `model` property and for count().
    virtual RecordListModelBase *model() = 0;
    // Not const, because it goes through the non-const model().
    int count() { return model()->rowCount(); }

Q_SIGNALS:
    // Emitted when the new id is stored but before argumentChanged() is called, so a handler reads
    // the new categoryId while the model may still hold the old list.
    void categoryIdChanged();

protected:
    using WatchElement::WatchElement;
    // Subclasses use this in rebind(), since m_categoryId is private to the base.
    CatalogueStates::CategoryKey categoryKey() const;

private:
    QVariant m_categoryId;
};

class LiveChannelsStateElement : public CatalogueListElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiveChannelsState)
public:
    explicit LiveChannelsStateElement(QObject *parent = nullptr) : CatalogueListElement(parent) {}
    RecordListModelBase *model() override { return &m_model; }
    // The channel at `row` as a map with the model's roles.
    Q_INVOKABLE QVariantMap get(int row) const { return m_model.get(row); }
    // The row of the channel with that stream id; -1 when it is not in the list.
    Q_INVOKABLE int indexOfStream(const QString &streamId) const;

protected:
    void rebind() override;

private:
    LiveChannelListModel m_model;
};

// Differs from the channel list in its record type and catalogue call, and has no lookup by stream
// id.
class VodItemsStateElement : public CatalogueListElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(VodItemsState)
public:
    explicit VodItemsStateElement(QObject *parent = nullptr) : CatalogueListElement(parent) {}
    RecordListModelBase *model() override { return &m_model; }
    Q_INVOKABLE QVariantMap get(int row) const { return m_model.get(row); }

protected:
    void rebind() override;

private:
    VodItemListModel m_model;
};

class SeriesItemsStateElement : public CatalogueListElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(SeriesItemsState)
public:
    explicit SeriesItemsStateElement(QObject *parent = nullptr) : CatalogueListElement(parent) {}
    RecordListModelBase *model() override { return &m_model; }
    Q_INVOKABLE QVariantMap get(int row) const { return m_model.get(row); }

protected:
    void rebind() override;

private:
    SeriesItemListModel m_model;
};

// Items per category of one catalogue, in the order of each category's first item.
class CategoryCountsStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(QVariantMap counts READ counts NOTIFY valueChanged)
    Q_PROPERTY(QStringList categoryIds READ categoryIds NOTIFY valueChanged)
    QML_ANONYMOUS

public:
    // Built anew from the state on each read; countFor() answers for one category without building
    // the map.
    QVariantMap counts() const;
    QStringList categoryIds() const;
    // A QML binding does not track a method call, so it must also read a property notified by
    // valueChanged, such as `counts`, to follow later changes.
    Q_INVOKABLE int countFor(const QString &categoryId) const;

protected:
    CategoryCountsStateElement(ContentKind kind, QObject *parent);
    void rebind() override;

private:
    ContentKind m_kind;
    // Null until rebind() has found a catalogue; the getters then answer with an empty map, an
    // empty list or 0.
    std::shared_ptr<CategoryCountsState> m_state;
};

// The counts are not asked of the server: CatalogueStates builds this state over its
// liveChannels() state, taken without a category.
class LiveCategoryCountsStateElement : public CategoryCountsStateElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiveCategoryCountsState)
public:
    explicit LiveCategoryCountsStateElement(QObject *parent = nullptr)
        : CategoryCountsStateElement(ContentKind::Live, parent)
    {
    }
};

class VodCategoryCountsStateElement : public CategoryCountsStateElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(VodCategoryCountsState)
public:
    explicit VodCategoryCountsStateElement(QObject *parent = nullptr)
        : CategoryCountsStateElement(ContentKind::Vod, parent)
    {
    }
};

class SeriesCategoryCountsStateElement : public CategoryCountsStateElement {
    Q_OBJECT
    QML_NAMED_ELEMENT(SeriesCategoryCountsState)
public:
    explicit SeriesCategoryCountsStateElement(QObject *parent = nullptr)
        : CategoryCountsStateElement(ContentKind::Series, parent)
    {
    }
};

// Details of one movie: `item` is a movie as the VodItemsState model gives it.
class VodDetailsStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(QVariantMap item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QVariantMap value READ value NOTIFY valueChanged)
    QML_NAMED_ELEMENT(VodDetailsState)

public:
    explicit VodDetailsStateElement(QObject *parent = nullptr) : WatchElement(parent) {}
    QVariantMap item() const { return m_item; }
    // Compares the whole map, so a changed field counts as a new item even when the stream id is
    // the same.
    void setItem(const QVariantMap &item);
    QVariantMap value() const { return m_value; }

Q_SIGNALS:
    void itemChanged();

protected:
    void rebind() override;

private:
    QVariantMap m_item;
    // Holds the result of detailsToVariantMap(), or an empty map while there are no details to
    // show.
    QVariantMap m_value;
};

// Details of one series with its seasons (each with "number", "name", "episodes").
class SeriesDetailsStateElement : public WatchElement {
    Q_OBJECT
    Q_PROPERTY(QVariantMap item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QVariantMap value READ value NOTIFY valueChanged)
    QML_NAMED_ELEMENT(SeriesDetailsState)

public:
    explicit SeriesDetailsStateElement(QObject *parent = nullptr) : WatchElement(parent) {}
    QVariantMap item() const { return m_item; }
    // As for movies, the whole map is compared, not just the series id.
    void setItem(const QVariantMap &item);
    QVariantMap value() const { return m_value; }

Q_SIGNALS:
    void itemChanged();

protected:
    void rebind() override;

private:
    QVariantMap m_item;
    // Replaced as a whole by the state's callback, never changed key by key.
    QVariantMap m_value;
};

// The keys of these maps are plain strings, so the compiler does not notice when one is renamed
// here but not where QML reads it.
QVariantMap detailsToVariantMap(const VodDetails &details);
QVariantMap detailsToVariantMap(const SeriesDetails &details);
