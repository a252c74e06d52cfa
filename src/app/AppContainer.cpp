/*
 * Creates the program's services, repositories and state holders on first use and hands them to
 * each other. A getter asks its slot, and the slot's factory calls further getters for what the
 * new object needs, so dependencies come up first, whichever getter is called first. The
 * dependencies must stay free of cycles: a slot is still empty while its factory runs, so a
 * factory that reached its own getter again would recurse without end. registerWithQml() brings up
 * the state holders in one go and exposes them to QML. The destructor takes state down before the
 * services it refers to.
 */
#include "app/AppContainer.h"

#include "core/network/ApiClient.h"
#include "core/router/Router.h"
#include "data/repositories/AuthRepository.h"
#include "data/repositories/ContentRepository.h"
#include "data/repositories/EpgRepository.h"
#include "data/repositories/FavoritesRepository.h"
#include "data/repositories/GuideRepository.h"
#include "data/services/BackupService.h"
#include "data/services/M3uService.h"
#include "data/services/SecureStorageService.h"
#include "data/services/StorageService.h"
#include "data/services/XtreamService.h"
#include "features/player/CurrentPlayerSession.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/catalogue/CatalogueStates.h"
#include "state/local/CatalogueRefreshNotifier.h"
#include "state/local/ContinueWatchingNotifier.h"
#include "state/catalogue/EpgStates.h"
#include "state/local/FavoritesNotifier.h"
#include "state/guide/GuideStates.h"
#include "state/local/ParentalControlNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "state/local/PlaylistDownloadNotifier.h"
#include "state/local/ProfilesNotifier.h"
#include "state/search/SearchStates.h"
#include "state/local/SignInAttemptNotifier.h"
#include "state/core/StateNode.h"

#include <QQmlEngine>

// The store is borrowed, not owned: it has to outlive the container, which is why main() declares
// it first. Nothing else is built here, so a container with a null store can be constructed and
// fails only when a getter needs the store.
AppContainer::AppContainer(StorageService *storage, bool isAndroidTv, Options options, QObject *parent)
    : QObject(parent), m_storage(storage), m_isAndroidTv(isAndroidTv), m_options(std::move(options))
{
}

AppContainer::AppContainer(StorageService *storage, bool isAndroidTv, QObject *parent)
    : AppContainer(storage, isAndroidTv, Options(), parent)
{
}

// State objects keep references to each other, so the order is users first. The router reads the
// active source and the just-signed-in flag, search was given the catalogue and parental control,
// and the guide, EPG and catalogue states were given the active source. m_catalogueRefresh and the
// services are not reset here; they go with the members afterwards, in reverse order of
// declaration, which leaves ApiClient until last among the slots.
AppContainer::~AppContainer()
{
    // Withdraws the context only if it is still this container's, so that destroying one container
    // does not unhook another that has become current since.
    if (StateContext::current() == &m_context)
        StateContext::setCurrent(nullptr);
    // State first, then what it was built on.
    m_currentPlayer.reset();
    m_router.reset();
    m_search.reset();
    m_guide.reset();
    m_epg.reset();
    m_catalogue.reset();
    m_playlistDownload.reset();
    m_parentalControl.reset();
    m_playerSettings.reset();
    m_continueWatching.reset();
    m_favorites.reset();
    m_signInAttempt.reset();
    m_activeSource.reset();
    m_profiles.reset();
    // Last of the state resets, because both the router and the active source were built with a
    // reference to this flag.
    m_justSignedIn.reset();
}

StorageService &AppContainer::storageService() const
{
    // Turns a missing store into an exception at the first use. Thrown inside a factory, it leaves
    // that slot empty, so a later call tries again.
    if (!m_storage)
        throw std::logic_error("storageServiceProvider must be overridden in main()");
    return *m_storage;
}

QString AppContainer::formFactorName() const
{
    const QString text = DeviceFormFactors::text(formFactor());
    // Drops everything up to the first dot, so a text such as "Type.name" gives "name". Without a
    // dot indexOf() returns -1, the cut starts at 0 and the whole text is kept.
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}

ApiClient &AppContainer::apiClient()
{
    // One client is shared by the Xtream, M3U and guide code.
    return m_apiClient.get([] { return std::make_unique<ApiClient>(); });
}

XtreamService &AppContainer::xtreamService()
{
    return m_xtream.get([this] { return std::make_unique<XtreamService>(&apiClient()); });
}

M3uService &AppContainer::m3uService()
{
    return m_m3u.get([this] { return std::make_unique<M3uService>(&apiClient()); });
}

ContentRepository &AppContainer::contentRepository()
{
    return m_content.get([this] {
        return std::make_unique<ContentRepository>(xtreamService(), m3uService(), m_options.catalogueCacheFolder);
    });
}

SecureStorageService &AppContainer::secureStorageService()
{
    return m_secureStorage.get([this] { return std::make_unique<SecureStorageService>(m_options.keyringService); });
}

AuthRepository &AppContainer::authRepository()
{
    return m_auth.get([this] {
        auto auth = std::make_unique<AuthRepository>(xtreamService(), m3uService(), storageService(),
                                                     secureStorageService());
        // Set before the slot hands the object out, so no caller sees an AuthRepository without
        // its content repository. m_auth is declared after m_content and is therefore destroyed
        // before it.
        auth->setContentRepository(&contentRepository());
        return auth;
    });
}

FavoritesRepository &AppContainer::favoritesRepository()
{
    return m_favoritesRepository.get([this] { return std::make_unique<FavoritesRepository>(storageService()); });
}

BackupService &AppContainer::backupService()
{
    return m_backup.get([this] { return std::make_unique<BackupService>(storageService(), secureStorageService()); });
}

EpgRepository &AppContainer::epgRepository()
{
    return m_epgRepository.get([this] { return std::make_unique<EpgRepository>(xtreamService()); });
}

GuideRepository &AppContainer::guideRepository()
{
    return m_guideRepository.get([this] {
        return std::make_unique<GuideRepository>(apiClient(), contentRepository(), m_options.guideCacheFolder,
                                                 m_options.guideClock);
    });
}

JustSignedInNotifier &AppContainer::justSignedIn()
{
    return m_justSignedIn.get([] { return std::make_unique<JustSignedInNotifier>(); });
}

ProfilesNotifier &AppContainer::profiles()
{
    return m_profiles.get([this] { return std::make_unique<ProfilesNotifier>(authRepository()); });
}

ActiveSourceNotifier &AppContainer::activeSource()
{
    // The first call can bring up most of the lower layer: authRepository() alone needs both
    // source services, the store, secure storage and the content repository. C++ does not fix the
    // order in which these arguments are evaluated, and it does not matter, since each getter
    // creates what it lacks.
    return m_activeSource.get([this] {
        return std::make_unique<ActiveSourceNotifier>(authRepository(), contentRepository(), profiles(),
                                                      justSignedIn());
    });
}

SignInAttemptNotifier &AppContainer::signInAttempt()
{
    return m_signInAttempt.get([this] { return std::make_unique<SignInAttemptNotifier>(activeSource()); });
}

FavoritesNotifier &AppContainer::favorites()
{
    return m_favorites.get([this] { return std::make_unique<FavoritesNotifier>(favoritesRepository()); });
}

ContinueWatchingNotifier &AppContainer::continueWatching()
{
    return m_continueWatching.get([this] { return std::make_unique<ContinueWatchingNotifier>(storageService()); });
}

PlayerSettingsNotifier &AppContainer::playerSettings()
{
    return m_playerSettings.get([this] { return std::make_unique<PlayerSettingsNotifier>(storageService()); });
}

ParentalControlNotifier &AppContainer::parentalControl()
{
    return m_parentalControl.get(
        [this] { return std::make_unique<ParentalControlNotifier>(storageService(), secureStorageService()); });
}

PlaylistDownloadNotifier &AppContainer::playlistDownload()
{
    return m_playlistDownload.get([this] { return std::make_unique<PlaylistDownloadNotifier>(contentRepository()); });
}

CatalogueRefreshNotifier &AppContainer::catalogueRefresh()
{
    // Passes the raw pointer instead of calling storageService(), so a container without a store
    // does not throw here.
    return m_catalogueRefresh.get([this] { return std::make_unique<CatalogueRefreshNotifier>(m_storage); });
}

CatalogueStates &AppContainer::catalogue()
{
    return m_catalogue.get([this] {
        return std::make_unique<CatalogueStates>(activeSource(), contentRepository(), &catalogueRefresh());
    });
}

EpgStates &AppContainer::epg()
{
    return m_epg.get([this] { return std::make_unique<EpgStates>(activeSource(), epgRepository()); });
}

GuideStates &AppContainer::guide()
{
    return m_guide.get([this] {
        auto guide = std::make_unique<GuideStates>(activeSource(), guideRepository());
        // Asking for the guide also creates the catalogue, so that a content sync refreshes the
        // guide. The guide is the receiver, so Qt drops the connection when the guide is
        // destroyed.
        connect(&catalogue(), &CatalogueStates::contentSynced, guide.get(), &GuideStates::refresh);
        return guide;
    });
}

SearchStates &AppContainer::search()
{
    return m_search.get([this] { return std::make_unique<SearchStates>(catalogue(), &parentalControl()); });
}

Router &AppContainer::router()
{
    return m_router.get([this] {
        ActiveSourceNotifier &source = activeSource();
        JustSignedInNotifier &flag = justSignedIn();
        // The router pulls its inputs through this callback, and the two signals below only tell
        // it to look again. The captured references stay valid because the destructor resets the
        // router before either object.
        auto router = std::make_unique<Router>(
            [&source, &flag] { return RoutingInputs::of(source.state(), flag.value()); });
        Router *raw = router.get();
        connect(&source, &ActiveSourceNotifier::changed, raw, &Router::inputsMayHaveChanged);
        connect(&flag, &JustSignedInNotifier::changed, raw, &Router::inputsMayHaveChanged);
        return router;
    });
}

CurrentPlayerSession &AppContainer::currentPlayer()
{
    return m_currentPlayer.get([] { return std::make_unique<CurrentPlayerSession>(); });
}

int AppContainer::liveStateCount()
{
    return StateNode::liveCount();
}

void AppContainer::registerWithQml()
{
    // These calls create the states before the context becomes current, so nothing can find a
    // context with null entries. With a null store the first line throws and the context stays
    // unset.
    m_context.activeSource = &activeSource();
    m_context.catalogue = &catalogue();
    m_context.epg = &epg();
    m_context.guide = &guide();
    m_context.search = &search();
    m_context.favorites = &favorites();
    StateContext::setCurrent(&m_context);

    const char *uri = "Telvora";
    // QML gets the existing objects and does not own them, so the container must outlive the
    // engine. Call this before loading QML that uses these names, as main() does.
    qmlRegisterSingletonInstance(uri, 1, 0, "App", this);
    qmlRegisterSingletonInstance(uri, 1, 0, "ActiveSourceState", &activeSource());
    qmlRegisterSingletonInstance(uri, 1, 0, "SignInAttemptState", &signInAttempt());
    qmlRegisterSingletonInstance(uri, 1, 0, "ProfilesState", &profiles());
    qmlRegisterSingletonInstance(uri, 1, 0, "JustSignedInState", &justSignedIn());
    qmlRegisterSingletonInstance(uri, 1, 0, "FavoritesState", &favorites());
    qmlRegisterSingletonInstance(uri, 1, 0, "ContinueWatchingState", &continueWatching());
    qmlRegisterSingletonInstance(uri, 1, 0, "PlayerSettingsState", &playerSettings());
    qmlRegisterSingletonInstance(uri, 1, 0, "ParentalControlState", &parentalControl());
    qmlRegisterSingletonInstance(uri, 1, 0, "PlaylistDownloadState", &playlistDownload());
    qmlRegisterSingletonInstance(uri, 1, 0, "CatalogueRefreshState", &catalogueRefresh());
    qmlRegisterSingletonInstance(uri, 1, 0, "Router", &router());
}
