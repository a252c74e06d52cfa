/*
 * Keeps accounts, favorites, settings and watch progress in four key-value boxes and turns their
 * stored maps into typed records and back. init() has to run first, since the methods that touch
 * stored data reach their box through boxNamed(), which throws until all four are open. Record
 * getters pass over values that are not maps, while typed setting getters throw on a value of the
 * wrong type. A backup import runs in two stages: planImport() reads and checks the whole backup
 * without writing, then applyImport() writes box by box and rolls back earlier boxes if a later
 * one fails.
 */
#include "data/services/StorageService.h"

#include "data/models/RecordFields.h"
#include "data/services/SettingsKeys.h"

#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>

namespace {

// An invalid QVariant has another type id too, so a missing value fails this test and needs no
// separate check.
bool isMap(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QVariantMap;
}

// Sorts a copy by key, so the box itself is untouched and callers may move entries out of the
// result.
std::vector<std::pair<QString, QVariant>> sortedEntries(const box::Box &b)
{
    auto entries = b.entries();
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &c) { return a.first < c.first; });
    return entries;
}

// Being [[noreturn]], it lets getTextList() end with this call and no return value.
[[noreturn]] void wrongSettingType(const QString &key, const char *expected)
{
    throw SettingTypeException(
        QStringLiteral("The setting \"%1\" does not hold %2").arg(key, QString::fromLatin1(expected)));
}

} // namespace

StorageService::StorageService(QString directory) : m_directory(std::move(directory)) {}

StorageService::~StorageService() = default;

// m_initialized is set last: if opening a box throws, the store still counts as closed, and a
// later call starts again from the first box.
void StorageService::init()
{
    if (m_initialized)
        return;
    // Until this runs, directory() returns an empty text for a store built without a directory.
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    m_profiles = box::Box::open(m_directory, profilesBox);
    m_favorites = box::Box::open(m_directory, favoritesBox);
    m_settings = box::Box::open(m_directory, settingsBox);
    m_continueWatching = box::Box::open(m_directory, continueWatchingBox);
    m_initialized = true;
}

// Const methods can still get a writable box, because a const unique_ptr does not make what it
// points to const. Any name other than the first three leads to the continue-watching box, so pass
// only the four box name constants.
box::Box &StorageService::boxNamed(const QString &name) const
{
    if (!m_initialized)
        throw box::BoxException(QStringLiteral("The local store is not open yet"));
    if (name == profilesBox)
        return *m_profiles;
    if (name == favoritesBox)
        return *m_favorites;
    if (name == settingsBox)
        return *m_settings;
    return *m_continueWatching;
}

std::vector<Profile> StorageService::getProfiles() const
{
    std::vector<Profile> profiles;
    for (const auto &[key, value] : boxNamed(profilesBox).entries()) {
        if (isMap(value))
            profiles.push_back(Profile::fromJson(value.toMap()));
    }
    // Newest account first; the stable sort leaves accounts with equal createdAt in the order the
    // box gave them.
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const Profile &a, const Profile &b) { return a.createdAt > b.createdAt; });
    return profiles;
}

void StorageService::saveProfile(const Profile &profile)
{
    boxNamed(profilesBox).put(profile.id, profile.toJson());
}

// Removes the account record alone. The active account id is a separate entry in the settings box
// and keeps its value.
void StorageService::deleteProfile(const QString &id)
{
    boxNamed(profilesBox).remove(id);
}

std::optional<QString> StorageService::getActiveProfileId() const
{
    const QVariant v = boxNamed(settingsBox).get(SettingsKeys::activeProfileId);
    if (RecordFields::isAbsent(v))
        return std::nullopt;
    if (v.metaType().id() != QMetaType::QString)
        wrongSettingType(SettingsKeys::activeProfileId, "a text");
    return v.toString();
}

// No id removes the key rather than storing an empty value, so getActiveProfileId() then returns
// none.
void StorageService::setActiveProfileId(const std::optional<QString> &id)
{
    if (id)
        boxNamed(settingsBox).put(SettingsKeys::activeProfileId, *id);
    else
        boxNamed(settingsBox).remove(SettingsKeys::activeProfileId);
}

// The order is that of the favorite keys, not the order in which favorites were added.
std::vector<MediaRef> StorageService::getFavorites() const
{
    std::vector<MediaRef> favorites;
    for (const auto &[key, value] : sortedEntries(boxNamed(favoritesBox))) {
        if (isMap(value))
            favorites.push_back(MediaRef::fromJson(value.toMap()));
    }
    return favorites;
}

void StorageService::addFavorite(const MediaRef &ref)
{
    boxNamed(favoritesBox).put(ref.favoriteKey(), ref.toJson());
}

void StorageService::removeFavorite(const QString &key)
{
    boxNamed(favoritesBox).remove(key);
}

bool StorageService::isFavorite(const QString &key) const
{
    return boxNamed(favoritesBox).contains(key);
}

std::vector<ContinueWatchingItem> StorageService::getContinueWatching() const
{
    std::vector<ContinueWatchingItem> items;
    for (const auto &[key, value] : boxNamed(continueWatchingBox).entries()) {
        if (!isMap(value))
            continue;
        ContinueWatchingItem item = ContinueWatchingItem::fromJson(value.toMap());
        // saveProgress() already drops nearly finished items, but a record that got into the box
        // another way is filtered out here as well.
        if (!item.isNearlyFinished())
            items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const ContinueWatchingItem &a, const ContinueWatchingItem &b) {
        return a.updatedAt > b.updatedAt;
    });
    return items;
}

// Unlike getContinueWatching(), this also returns an item that is nearly finished, if one is
// stored.
std::optional<ContinueWatchingItem> StorageService::getProgress(const QString &key) const
{
    const QVariant v = boxNamed(continueWatchingBox).get(key);
    if (!isMap(v))
        return std::nullopt;
    return ContinueWatchingItem::fromJson(v.toMap());
}

// Finishing a title deletes its earlier progress, so the old position does not stay in the list.
void StorageService::saveProgress(const ContinueWatchingItem &item)
{
    if (item.isNearlyFinished())
        boxNamed(continueWatchingBox).remove(item.key);
    else
        boxNamed(continueWatchingBox).put(item.key, item.toJson());
}

void StorageService::clearAllProgress()
{
    boxNamed(continueWatchingBox).clear();
}

QVariant StorageService::getRawSetting(const QString &key) const
{
    return boxNamed(settingsBox).get(key);
}

// Nothing is converted: a stored integer 1 throws instead of reading as true. The default stands
// in only for an absent value.
bool StorageService::getBool(const QString &key, bool defaultValue) const
{
    const QVariant v = getRawSetting(key);
    if (RecordFields::isAbsent(v))
        return defaultValue;
    if (v.metaType().id() != QMetaType::Bool)
        wrongSettingType(key, "a boolean");
    return v.toBool();
}

qint64 StorageService::getInt(const QString &key, qint64 defaultValue) const
{
    const QVariant v = getRawSetting(key);
    if (RecordFields::isAbsent(v))
        return defaultValue;
    if (!RecordFields::isInteger(v))
        wrongSettingType(key, "an integer");
    return v.toLongLong();
}

QString StorageService::getText(const QString &key, const QString &defaultValue) const
{
    const QVariant v = getRawSetting(key);
    if (RecordFields::isAbsent(v))
        return defaultValue;
    if (v.metaType().id() != QMetaType::QString)
        wrongSettingType(key, "a text");
    return v.toString();
}

QStringList StorageService::getTextList(const QString &key, const QStringList &defaultValue) const
{
    const QVariant v = getRawSetting(key);
    if (RecordFields::isAbsent(v))
        return defaultValue;
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList();
    // A list written by a backup import arrives as a list of any values.
    if (v.metaType().id() == QMetaType::QVariantList) {
        // One member that is not a text rejects the whole list. An empty stored list comes back
        // empty, not as the default.
        QStringList out;
        for (const QVariant &member : v.toList()) {
            if (member.metaType().id() != QMetaType::QString)
                wrongSettingType(key, "a list of texts");
            out.append(member.toString());
        }
        return out;
    }
    wrongSettingType(key, "a list of texts");
}

void StorageService::setSetting(const QString &key, const QVariant &value)
{
    boxNamed(settingsBox).put(key, value);
}

StorageService::Export StorageService::exportAll() const
{
    Export out;
    for (const auto &[key, value] : sortedEntries(boxNamed(profilesBox))) {
        if (isMap(value))
            out.profiles.append(value);
    }
    for (const auto &[key, value] : sortedEntries(boxNamed(favoritesBox))) {
        if (isMap(value))
            out.favorites.append(value);
    }
    for (auto &entry : sortedEntries(boxNamed(settingsBox))) {
        // Leaves the hash out even if the settings box holds an entry under that key; planImport()
        // applies the same filter on the way in.
        if (entry.first != SettingsKeys::parentalPinHash)
            out.settings.push_back(std::move(entry));
    }
    return out;
}

// A section that is missing or of the wrong type adds nothing to the plan and is no error.
// Elements without an id are dropped uncounted; skippedProfiles counts only accounts that have an
// id but cannot be read.
StorageService::ImportPlan StorageService::planImport(const QVariantMap &backup) const
{
    ImportPlan plan;

    const QVariant profiles = backup.value(QStringLiteral("profiles"));
    if (profiles.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant &element : profiles.toList()) {
            if (!isMap(element))
                continue;
            const QVariantMap map = element.toMap();
            const QVariant id = map.value(QStringLiteral("id"));
            if (RecordFields::isAbsent(id))
                continue;
            // Stored only when it reads back as an account, so the account list can always be read.
            // Any source type but the two known ones would be read as Xtream Codes.
            try {
                (void)Profile::fromJson(map);
                const qint64 sourceType =
                    RecordFields::requiredInteger(map, QStringLiteral("sourceTypeIndex"), "Stored account record");
                // The throw lands in the catch just below, so a source type of 2 is counted as
                // skipped like any unreadable account.
                if (sourceType != 0 && sourceType != 1)
                    throw RecordFormatException(QStringLiteral("Stored account record: unknown source type %1").arg(sourceType));
            } catch (const RecordFormatException &) {
                ++plan.skippedProfiles;
                continue;
            }
            // The map is stored as the backup gave it, including fields that Profile does not
            // read.
            plan.profiles.emplace_back(id.toString(), map);
        }
    }

    const QVariant favorites = backup.value(QStringLiteral("favorites"));
    if (favorites.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant &element : favorites.toList()) {
            if (!isMap(element))
                continue;
            const QVariantMap map = element.toMap();
            if (RecordFields::isAbsent(map.value(QStringLiteral("id"))) ||
                RecordFields::isAbsent(map.value(QStringLiteral("kind"))))
                continue;
            // This stands outside any try, so one unreadable favorite ends the whole import. The
            // key is computed from the parsed record, and the record is written out anew instead
            // of copying the backup's map.
            const MediaRef ref = MediaRef::fromJson(map);
            plan.favorites.emplace_back(ref.favoriteKey(), ref.toJson());
        }
    }

    const QVariant settings = backup.value(QStringLiteral("settings"));
    if (isMap(settings)) {
        const QVariantMap map = settings.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Value types are not checked against what the getters expect; a mismatch shows up
            // later as SettingTypeException when the setting is read.
            if (it.key() != SettingsKeys::parentalPinHash)
                plan.settings.emplace_back(it.key(), it.value());
        }
    }

    // A key or value the box format cannot hold fails here, not half way through the writes.
    for (const auto *entries : {&plan.profiles, &plan.favorites, &plan.settings}) {
        for (const auto &[key, value] : *entries)
            (void)box::encodePutFrame(key, value);
    }
    return plan;
}

StorageService::ImportResult StorageService::applyImport(const ImportPlan &plan)
{
    ImportResult result;
    result.skippedProfiles = plan.skippedProfiles;
    if (plan.skippedProfiles > 0)
        qWarning().noquote() << QStringLiteral("Telvora: backup import skipped %1 unreadable account(s)")
                                    .arg(plan.skippedProfiles);
    // Each box takes its part in one write; when a later box's write fails, the boxes written
    // before it get back what the import replaced, so a failed import changes none of them.
    struct Undo {
        // What it takes to reverse one box's write: old values to put back, and keys that did not
        // exist before and must go.
        box::Box *box = nullptr;
        std::vector<std::pair<QString, QVariant>> replaced;
        QStringList added;
    };
    std::vector<Undo> written;
    const auto write = [&written](box::Box &box, const std::vector<std::pair<QString, QVariant>> &values) {
        Undo undo{&box, {}, {}};
        for (const auto &[key, value] : values) {
            // The old state has to be read before putAll() overwrites it. With "a" stored and a
            // plan of "a" and "b", replaced holds the old "a" and added holds "b".
            if (box.contains(key))
                undo.replaced.emplace_back(key, box.get(key));
            else
                undo.added << key;
        }
        box.putAll(values);
        // Recorded only once putAll() has returned. A box whose own write failed is therefore not
        // undone, which relies on a failed write leaving that box as it was.
        written.push_back(std::move(undo));
    };
    try {
        write(boxNamed(profilesBox), plan.profiles);
        write(boxNamed(favoritesBox), plan.favorites);
        write(boxNamed(settingsBox), plan.settings);
    } catch (...) {
        // Undoes the latest write first. A failing undo is logged and the loop goes on, so the
        // remaining boxes still get their old values back.
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            try {
                it->box->putAll(it->replaced);
                it->box->removeAll(it->added);
            } catch (const std::exception &e) {
                qWarning().noquote() << QStringLiteral("Telvora: a failed backup import could not undo its write of %1:")
                                            .arg(it->box->name())
                                     << e.what();
            }
        }
        // Rethrows the error that stopped the import, not one met while undoing.
        throw;
    }
    // The counts come from the plan, so entries that replaced existing ones are included.
    result.profiles = int(plan.profiles.size());
    result.favorites = int(plan.favorites.size());
    result.settings = int(plan.settings.size());
    return result;
}

StorageService::ImportResult StorageService::importAll(const QVariantMap &backup)
{
    // The plan is complete before applyImport() is entered, so an error while planning leaves the
    // boxes untouched.
    return applyImport(planImport(backup));
}
