#pragma once

#include "core/utils/DeviceFormFactor.h"
#include "state/core/StateContext.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class ActiveSourceNotifier;
class ApiClient;
class AuthRepository;
class BackupService;
class CatalogueRefreshNotifier;
class CatalogueStates;
class ContentRepository;
class ContinueWatchingNotifier;
class CurrentPlayerSession;
class EpgRepository;
class EpgStates;
class FavoritesNotifier;
class FavoritesRepository;
class GuideRepository;
class GuideStates;
class JustSignedInNotifier;
class M3uService;
class ParentalControlNotifier;
class PlayerSettingsNotifier;
class PlaylistDownloadNotifier;
class ProfilesNotifier;
class QQmlEngine;
class Router;
class SearchStates;
class SecureStorageService;
class SignInAttemptNotifier;
class StorageService;
class XtreamService;

// The one lazily created instance of a service; built on first read, owned by the container.
template <typename T>
class ServiceSlot {
public:
    template <typename Factory>
    T &get(Factory &&make)
    {
        if (!m_instance)
            m_instance = make();
        return *m_instance;
    }
    bool isCreated() const { return bool(m_instance); }
    void reset() { m_instance.reset(); }

private:
    std::unique_ptr<T> m_instance;
};

// The state container: owns the one instance of every shared service and of the long-lived
// state, each created on first use. Built in main() with the opened store and the TV answer.
class AppContainer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAndroidTv READ isAndroidTv CONSTANT)
    Q_PROPERTY(bool isTv READ isAndroidTv CONSTANT)
    Q_PROPERTY(QString formFactor READ formFactorName CONSTANT)
    Q_PROPERTY(int liveStateCount READ liveStateCount)

public:
    struct Options {
        // Test seams; the program uses the defaults.
        QString keyringService = QStringLiteral("Telvora");
        // Where parsed programme guides are kept; empty: the user's cache folder.
        QString guideCacheFolder;
        // The guide's clock (UTC seconds); empty: the system clock.
        std::function<qint64()> guideClock;
        // Where each account's last catalogue is kept; empty: the user's cache folder.
        QString catalogueCacheFolder;
    };

    // `storage` may be null only in tests that never read it.
    AppContainer(StorageService *storage, bool isAndroidTv, Options options, QObject *parent = nullptr);
    AppContainer(StorageService *storage, bool isAndroidTv, QObject *parent = nullptr);
    ~AppContainer() override;

    // Throws std::logic_error when the container was built without the opened store.
    StorageService &storageService() const;
    bool isAndroidTv() const { return m_isAndroidTv; }
    DeviceFormFactor formFactor() const { return DeviceFormFactors::forDevice(m_isAndroidTv); }
    QString formFactorName() const;

    ApiClient &apiClient();
    XtreamService &xtreamService();
    M3uService &m3uService();
    ContentRepository &contentRepository();
    SecureStorageService &secureStorageService();
    AuthRepository &authRepository();
    FavoritesRepository &favoritesRepository();
    BackupService &backupService();
    EpgRepository &epgRepository();
    GuideRepository &guideRepository();

    JustSignedInNotifier &justSignedIn();
    ProfilesNotifier &profiles();
    ActiveSourceNotifier &activeSource();
    SignInAttemptNotifier &signInAttempt();
    FavoritesNotifier &favorites();
    ContinueWatchingNotifier &continueWatching();
    PlayerSettingsNotifier &playerSettings();
    ParentalControlNotifier &parentalControl();
    PlaylistDownloadNotifier &playlistDownload();
    CatalogueRefreshNotifier &catalogueRefresh();
    CatalogueStates &catalogue();
    EpgStates &epg();
    GuideStates &guide();
    SearchStates &search();
    // Navigation, rebuilt from the active source's (signed in, loading) pair and just-signed-in.
    Router &router();
    // The open player screen's session, announced by the session itself.
    CurrentPlayerSession &currentPlayer();

    // States alive right now, across every kind.
    static int liveStateCount();

    // Makes the long-lived state holders QML singletons of the Telvora module and points the
    // watch elements at this container.
    void registerWithQml();

private:
    StorageService *m_storage;
    const bool m_isAndroidTv;
    Options m_options;
    StateContext m_context;

    ServiceSlot<ApiClient> m_apiClient;
    ServiceSlot<XtreamService> m_xtream;
    ServiceSlot<M3uService> m_m3u;
    ServiceSlot<ContentRepository> m_content;
    ServiceSlot<SecureStorageService> m_secureStorage;
    ServiceSlot<AuthRepository> m_auth;
    ServiceSlot<FavoritesRepository> m_favoritesRepository;
    ServiceSlot<BackupService> m_backup;
    ServiceSlot<EpgRepository> m_epgRepository;
    ServiceSlot<GuideRepository> m_guideRepository;

    ServiceSlot<JustSignedInNotifier> m_justSignedIn;
    ServiceSlot<ProfilesNotifier> m_profiles;
    ServiceSlot<ActiveSourceNotifier> m_activeSource;
    ServiceSlot<SignInAttemptNotifier> m_signInAttempt;
    ServiceSlot<FavoritesNotifier> m_favorites;
    ServiceSlot<ContinueWatchingNotifier> m_continueWatching;
    ServiceSlot<PlayerSettingsNotifier> m_playerSettings;
    ServiceSlot<ParentalControlNotifier> m_parentalControl;
    ServiceSlot<PlaylistDownloadNotifier> m_playlistDownload;
    ServiceSlot<CatalogueRefreshNotifier> m_catalogueRefresh;
    ServiceSlot<CatalogueStates> m_catalogue;
    ServiceSlot<EpgStates> m_epg;
    ServiceSlot<GuideStates> m_guide;
    ServiceSlot<SearchStates> m_search;
    ServiceSlot<Router> m_router;
    ServiceSlot<CurrentPlayerSession> m_currentPlayer;
};
