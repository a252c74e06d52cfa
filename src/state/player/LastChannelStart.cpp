/*
 * Opens the last watched channel once after the start, in steps: Restore waits for the active
 * source to settle, Home for the router to reach "/home", Lists for the live channels to load.
 * Each step is driven by a signal and also checked directly on entry, as its condition may already
 * hold. Whatever doesn't fit leads to finish, which ends the attempt for good and drops the
 * connections.
 */
#include "state/player/LastChannelStart.h"

#include "core/router/Router.h"
#include "state/catalogue/ChannelNumberLookup.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ParentalControlNotifier.h"
#include "state/local/PlayerSettingsNotifier.h"
#include "state/player/PlayerLauncher.h"

LastChannelStart::LastChannelStart(ActiveSourceNotifier &activeSource, PlayerSettingsNotifier &settings,
                                   ParentalControlNotifier &parental, CatalogueStates &catalogue, Router &router,
                                   QObject *parent)
    : QObject(parent), m_activeSource(activeSource), m_settings(settings), m_parental(parental), m_catalogue(catalogue),
      m_router(router)
{
    const auto last = m_settings.lastChannel();
    // With the setting off or no channel recorded, nothing is connected and the object stays idle.
    if (!m_settings.startWithLastChannel() || !last) {
        m_step = Step::Done;
        return;
    }
    m_accountId = last->accountId;
    m_streamId = last->streamId;
    connect(&m_activeSource, &ActiveSourceNotifier::changed, this, &LastChannelStart::onSource);
    connect(&m_router, &Router::navigated, this, &LastChannelStart::onRoute);
    // The source may have settled before the connection was made, and then no signal would follow.
    onSource();
}

void LastChannelStart::onSource()
{
    if (m_step == Step::Done)
        return;
    const auto &state = m_activeSource.state();
    if (m_step == Step::Restore) {
        // Still restoring: neither a value nor an error to judge by, so wait for the next change.
        if (state.isLoading() && !state.hasValue() && !state.hasError())
            return;
        const ActiveSource *source = m_activeSource.current();
        // The restore settled: a saved account of the channel's, or nothing ever.
        if (!source || state.hasError() || source->profile.id != m_accountId) {
            finish();
            return;
        }
        m_step = Step::Home;
        onRoute();
        return;
    }
    // Signed out or switched meanwhile.
    if (!m_activeSource.current() || m_activeSource.current()->profile.id != m_accountId)
        finish();
}

void LastChannelStart::onRoute()
{
    // The router reports other routes too; they are passed over until Home shows.
    if (m_step != Step::Home || m_router.location() != QLatin1String("/home"))
        return;
    m_step = Step::Lists;
    // Held as a member so that the node stays alive while its load is awaited.
    m_lists = m_catalogue.liveChannels();
    connect(m_lists.get(), &StateNode::changed, this, &LastChannelStart::onLists);
    onLists();
}

void LastChannelStart::onLists()
{
    if (m_step != Step::Lists || !m_lists)
        return;
    const auto &state = m_lists->state();
    // A reload counts as loading even when an older value is there, so the search runs on the
    // settled list.
    if (state.isLoading())
        return;
    if (!state.hasValue()) {
        finish();
        return;
    }
    const std::vector<LiveChannel> &whole = state.value();
    const ActiveSource *source = m_activeSource.current();
    const auto found = std::find_if(whole.begin(), whole.end(),
                                    [this](const LiveChannel &c) { return c.streamId == m_streamId; });
    // Only while Home is still what shows: a user who went on meanwhile is not taken away.
    if (source && found != whole.end() && !m_parental.isCategoryHidden(found->categoryId)
        && m_router.location() == QLatin1String("/home")) {
        // A copy, because found points into the list held through m_lists, which finish lets go.
        const LiveChannel channel = *found;
        // The player gets the channels of the found channel's category to step through, not the
        // whole list.
        auto channels = std::make_shared<const std::vector<LiveChannel>>(
            ChannelNumberLookup::categoryChannels(whole, channel.categoryId));
        const PlayerRequest request = liveChannelRequest(*source, channel, std::move(channels));
        // Done and disconnected before the player opens, so the navigation can't call back into
        // these steps.
        finish();
        openPlayer(m_router, request);
        return;
    }
    finish();
}

void LastChannelStart::finish()
{
    m_step = Step::Done;
    disconnect(&m_activeSource, nullptr, this, nullptr);
    disconnect(&m_router, nullptr, this, nullptr);
    // The node can be shared with others, so only the connections to this object are cut before
    // the hold on it is released.
    if (m_lists)
        disconnect(m_lists.get(), nullptr, this, nullptr);
    m_lists.reset();
}
