#pragma once

#include "state/catalogue/CatalogueStates.h"

#include <QObject>
#include <QPointer>

#include <memory>

class ActiveSourceNotifier;
class ParentalControlNotifier;
class PlayerSettingsNotifier;
class Router;

// "Start with the last channel": when the saved account a start restores reaches Home, the
// player opens on the live channel last watched with its category's channels, once the live
// lists are in. Only that first restore counts: signed out, a failed restore, a channel that is
// gone or whose category parental control locks, or the setting off, and nothing happens.
class LastChannelStart : public QObject {
    Q_OBJECT

public:
    LastChannelStart(ActiveSourceNotifier &activeSource, PlayerSettingsNotifier &settings,
                     ParentalControlNotifier &parental, CatalogueStates &catalogue, Router &router,
                     QObject *parent = nullptr);

    // Still waiting to start (tests).
    bool pending() const { return m_step != Step::Done; }

private:
    enum class Step { Restore, Home, Lists, Done };

    void onSource();
    void onRoute();
    void onLists();
    void finish();

    ActiveSourceNotifier &m_activeSource;
    PlayerSettingsNotifier &m_settings;
    ParentalControlNotifier &m_parental;
    CatalogueStates &m_catalogue;
    Router &m_router;
    Step m_step = Step::Restore;
    QString m_accountId;
    QString m_streamId;
    std::shared_ptr<LiveChannelListState> m_lists;
};
