/*
 * Creates the one guide state on first request and refreshes it when the source changes. Its
 * loader looks up the source and the force flag on each run, so refresh() only sets the flag and
 * runs it again.
 */
#include "state/guide/GuideStates.h"

#include "core/utils/Futures.h"
#include "state/local/ActiveSourceNotifier.h"

#include <utility>

GuideStates::GuideStates(ActiveSourceNotifier &activeSource, GuideRepository &guides, QObject *parent)
    : QObject(parent), m_activeSource(activeSource), m_guides(guides)
{
    connect(&m_activeSource, &ActiveSourceNotifier::sourceChanged, this, [this] {
        if (m_guide)
            m_guide->refresh();
    });
}

std::shared_ptr<GuideAsyncState> GuideStates::guide()
{
    if (!m_guide) {
        m_guide = std::make_shared<GuideAsyncState>([this] {
            // Reading the flag also clears it, so one forced download does not force the next.
            const bool force = std::exchange(m_forceNext, false);
            const ActiveSource *source = m_activeSource.current();
            // Signed out counts as an empty guide, not as an error.
            if (!source)
                return Futures::ready(GuideRepository::Guide(std::make_shared<const ProgrammeGuide>()));
            return m_guides.getGuide(*source, force);
        });
        m_guide->refresh();
    }
    return m_guide;
}

void GuideStates::refresh()
{
    m_forceNext = true;
    // Without a state yet, the flag stays set and forces the first load.
    if (m_guide)
        m_guide->refresh();
}
