#pragma once

#include "data/models/ContinueWatchingItem.h"
#include "data/models/MediaRef.h"
#include "data/models/Profile.h"
#include "data/services/box/Box.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A setting whose stored value is of another type than the caller reads.
class SettingTypeException : public std::runtime_error {
public:
    explicit SettingTypeException(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The local store of ordinary (non-secret) data: four boxes in the user's documents folder.
// Reads are served from memory; a write has reached the box file when it returns, and a failed
// write throws with memory left as it was.
class StorageService {
public:
    static inline const QString profilesBox = QStringLiteral("profiles_box");
    static inline const QString favoritesBox = QStringLiteral("favorites_box");
    static inline const QString settingsBox = QStringLiteral("settings_box");
    static inline const QString continueWatchingBox = QStringLiteral("continue_watching_box");

    // Without a directory, init() uses the user's documents folder.
    explicit StorageService(QString directory = {});
    ~StorageService();

    // Opens the four boxes in order; a second call does nothing. Throws box::BoxException.
    void init();
    bool isInitialized() const { return m_initialized; }
    const QString &directory() const { return m_directory; }

    std::vector<Profile> getProfiles() const;
    void saveProfile(const Profile &profile);
    void deleteProfile(const QString &id);
    std::optional<QString> getActiveProfileId() const;
    void setActiveProfileId(const std::optional<QString> &id);

    std::vector<MediaRef> getFavorites() const;
    void addFavorite(const MediaRef &ref);
    void removeFavorite(const QString &key);
    bool isFavorite(const QString &key) const;

    std::vector<ContinueWatchingItem> getContinueWatching() const;
    std::optional<ContinueWatchingItem> getProgress(const QString &key) const;
    void saveProgress(const ContinueWatchingItem &item);
    void clearAllProgress();

    // The stored value, or the default when the key is absent or null.
    // Throws SettingTypeException when the stored value is of another type.
    bool getBool(const QString &key, bool defaultValue) const;
    qint64 getInt(const QString &key, qint64 defaultValue) const;
    QString getText(const QString &key, const QString &defaultValue) const;
    QStringList getTextList(const QString &key, const QStringList &defaultValue) const;
    QVariant getRawSetting(const QString &key) const;
    void setSetting(const QString &key, const QVariant &value);

    // The backup's view of the profiles, favorites and settings boxes.
    struct Export {
        QVariantList profiles;  // map values of "profiles_box", ascending key order
        QVariantList favorites; // map values of "favorites_box", ascending key order
        std::vector<std::pair<QString, QVariant>> settings; // ascending key order, no PIN hash
    };
    Export exportAll() const;

    struct ImportResult {
        int profiles = 0;
        int skippedProfiles = 0; // elements with an id that cannot be read as an account
        int favorites = 0;
        int settings = 0;
    };
    // What an import will write, read and checked in full before anything is written.
    struct ImportPlan {
        std::vector<std::pair<QString, QVariant>> profiles;
        std::vector<std::pair<QString, QVariant>> favorites;
        std::vector<std::pair<QString, QVariant>> settings;
        int skippedProfiles = 0;
    };
    // Reads the "profiles", "favorites" and "settings" members of a backup object. Accounts that
    // cannot be read (or name no known source type) are skipped; a favorite that cannot be read,
    // or an entry the box format cannot hold, throws, and nothing has been written.
    ImportPlan planImport(const QVariantMap &backup) const;
    // Merges a checked plan into the boxes, one write per box; nothing else is removed. A write
    // that fails puts back the boxes written before it, then throws.
    ImportResult applyImport(const ImportPlan &plan);
    // Both at once.
    ImportResult importAll(const QVariantMap &backup);

private:
    box::Box &boxNamed(const QString &name) const;

    QString m_directory;
    bool m_initialized = false;
    std::unique_ptr<box::Box> m_profiles;
    std::unique_ptr<box::Box> m_favorites;
    std::unique_ptr<box::Box> m_settings;
    std::unique_ptr<box::Box> m_continueWatching;
};
